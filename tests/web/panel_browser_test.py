#!/usr/bin/env python3
"""The web panel in a real browser: headless Chromium, driven by Selenium, signs in to halcyon-cli
--web running a profile against the scripted chat server, sees a line the server sends appear,
runs a "//" command, adds a tag ban and sees a joining user banned, disconnects and connects the
bot with the buttons, which show what it can do; a second profile, whose server is not there,
shows its own state and log. Then what a user of a chat client expects: Up and Down recall lines
sent, Tab completes names and commands, Show Channel Talk brings the channel's talk into the log,
a greeting set in the panel greets the next user, a script is switched off and loaded again, the actions of a roster row kick, ban (after a
confirmation, which can be declined) and ban for a while, a temporary ban is lifted, and a list
entry is removed only after a confirmation. The session cookie survives a restart of the
browser. At the end halcyon-cli is stopped with SIGTERM: it must exit with 0 and print nothing on
standard error.

Usage: panel_browser_test.py HALCYON_CLI SCRIPTED_CHAT_SERVER
With PANEL_SCREENSHOTS=<folder> it leaves pictures of the panel there: panel-1400x900.png,
panel-1024x700.png, panel-390x844.png (what each window shows at first) and
panel-390x844-full.png (the whole page at a phone's width).
Exits 77 (a skip for CTest) when Chromium, its driver or Selenium is missing or cannot start;
with the environment variable CI set (non-empty), that fails the run instead."""

import base64
import os
import queue
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77


def skip(why):
    # A CI run that skips would be green without having tested the page.
    if os.environ.get('CI'):
        print('FAILED: the browser test cannot run, and CI is set: ' + why, flush=True)
        sys.exit(1)
    print('SKIPPED: the browser test cannot run here: ' + why, flush=True)
    sys.exit(SKIP)


try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support import expected_conditions
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:
    skip('python3-selenium is not installed (scripts/setup installs it).')

CHROMIUM = shutil.which('chromium')
DRIVER = shutil.which('chromedriver')
if not CHROMIUM or not DRIVER:
    skip('chromium and chromium-driver are not installed (scripts/setup installs them).')


class Lines:
    """A process's standard output (or error), line by line, read on a thread so that waits are
    bounded."""

    def __init__(self, stream):
        self.seen = []
        self.queue = queue.Queue()
        self.thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self.thread.start()

    def _read(self, stream):
        for line in stream:
            self.queue.put(line.rstrip('\n'))

    def rest(self):
        """Every line, once the stream has ended."""
        self.thread.join(timeout=20)
        while not self.queue.empty():
            self.seen.append(self.queue.get())
        return self.seen

    def wait_for(self, text, seconds=20):
        deadline = time.monotonic() + seconds
        while True:
            for line in self.seen:
                if text in line:
                    return line
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError('never printed: %r; printed:\n%s' % (text, '\n'.join(self.seen[-40:])))
            try:
                self.seen.append(self.queue.get(timeout=left))
            except queue.Empty:
                pass


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def main():
    cli, scripted = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix='halcyon-browser-')
    processes = []
    driver = None
    try:
        server = subprocess.Popen([scripted, 'AlphaBot', 'Secret1'], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, text=True, bufsize=1)
        processes.append(server)
        server_out = Lines(server.stdout)
        chat_port = server_out.wait_for('port ').split()[1]

        # beta's server is a port nobody listens on: its bot stops on an error.
        for profile, server_port in (('alpha', chat_port), ('beta', str(free_port()))):
            subprocess.run([cli, '--folder', work, '--create', profile], check=True, stdout=subprocess.DEVNULL)
            with open(os.path.join(work, 'Profiles', profile, 'Settings.ini'), 'w', newline='') as settings:
                settings.write('[Login]\r\nProduct=STAR\r\nServer=127.0.0.1:%s\r\nUsername=AlphaBot\r\n'
                               'Password=Secret1\r\nChannel=Op Halcyon\r\nVerbyte=D3\r\n[Settings]\r\n'
                               'Trigger=!\r\n' % server_port)
            if profile == 'alpha':
                os.makedirs(os.path.join(work, 'Profiles', profile, 'Scripts'))
                with open(os.path.join(work, 'Profiles', profile, 'Scripts', 'rules.lua'), 'w') as script:
                    script.write('bot.command{name = "rules", level = 0, run = function() return "be nice" end}\n')
        token_file = os.path.join(work, 'web-token')
        web_port = free_port()
        bot = subprocess.Popen([cli, '--folder', work, '--web', '127.0.0.1:%d' % web_port,
                                '--web-token-file', token_file, 'alpha', 'beta'],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               bufsize=1)
        processes.append(bot)
        bot_out = Lines(bot.stdout)
        bot_err = Lines(bot.stderr)
        bot_out.wait_for('The web panel is at http://127.0.0.1:%d/' % web_port)
        bot_out.wait_for('Joined channel: Op Halcyon')
        with open(token_file) as f:
            token = f.read().strip()
        assert all(token not in line for line in bot_out.seen), 'the token is never printed'

        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for flag in ('--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                     '--disable-background-networking', '--disable-component-update', '--disable-sync',
                     '--user-data-dir=' + os.path.join(work, 'chromium')):
            options.add_argument(flag)
        try:
            driver = webdriver.Chrome(service=Service(DRIVER), options=options)
        except Exception as error:  # no display libraries, no room for a sandbox, ...
            skip('Chromium did not start: %s' % str(error).splitlines()[0])
        wait = WebDriverWait(driver, 20)

        driver.get('http://127.0.0.1:%d/' % web_port)
        wait.until(lambda d: d.find_element(By.ID, 'token').is_displayed())
        driver.find_element(By.ID, 'token').send_keys('not the token')
        driver.find_element(By.ID, 'signin-button').click()
        wait.until(lambda d: d.find_element(By.ID, 'signin-error').text != '')
        driver.find_element(By.ID, 'token').clear()
        driver.find_element(By.ID, 'token').send_keys(token + Keys.ENTER)
        wait.until(lambda d: d.find_element(By.ID, 'panel-view').is_displayed())
        wait.until(lambda d: d.find_element(By.ID, 'live').text == 'live')
        wait.until(lambda d: 'Op Halcyon' in d.find_element(By.ID, 'channel').text)

        # Each profile shows its own state and log.
        profiles = Select(driver.find_element(By.ID, 'profile'))
        assert [o.text.split(' ')[0] for o in profiles.options] == ['alpha', 'beta'], profiles.options
        profiles.select_by_value('2')
        wait.until(lambda d: d.find_element(By.ID, 'status').text.startswith('Error'))
        wait.until(lambda d: '(2) Connecting...' in d.find_element(By.ID, 'log').text)
        profiles.select_by_value('1')
        wait.until(lambda d: 'Op Halcyon' in d.find_element(By.ID, 'channel').text)
        wait.until(lambda d: '(1) Joined channel: Op Halcyon' in d.find_element(By.ID, 'log').text)

        # A line from the server is pushed to the page, in its colour, as text.
        server.stdin.write('info <b>Pushed</b> from the scripted server\n')
        server.stdin.flush()
        wait.until(lambda d: '<b>Pushed</b> from the scripted server' in d.find_element(By.ID, 'log').text)
        assert not driver.find_elements(By.CSS_SELECTOR, '#log b'), 'server text is never markup'

        # A "//" command from the input line, with its answer in the log.
        box = driver.find_element(By.ID, 'input')
        box.send_keys('//ver\n')
        wait.until(lambda d: 'Local reply: Halcyon v' in d.find_element(By.ID, 'log').text)

        # The Lists card says where the profile's lists are.
        wait.until(lambda d: d.find_element(By.ID, 'lists-where').text == "Lists: the profile's files.")

        # A tag ban added in the lists bans the next user who joins with it.
        Select(driver.find_element(By.ID, 'lists-kind')).select_by_value('tags')
        entry = driver.find_element(By.ID, 'list-entry')
        entry.send_keys('[x]')
        driver.find_element(By.ID, 'list-add').click()
        wait.until(lambda d: '[x]' in d.find_element(By.ID, 'list-entries').text)
        server.stdin.write('join bad[x]\n')
        server.stdin.flush()
        server_out.wait_for('chat: /ban bad[x] Tagban')

        # The buttons show what can be done: a bot in its channel can only be disconnected.
        connect, disconnect = driver.find_element(By.ID, 'connect'), driver.find_element(By.ID, 'disconnect')
        wait.until(lambda d: not connect.is_enabled() and disconnect.is_enabled())
        disconnect.click()
        wait.until(lambda d: d.find_element(By.ID, 'state-dot').get_attribute('class') == 'dot offline')
        wait.until(lambda d: connect.is_enabled() and not disconnect.is_enabled())
        connect.click()
        wait.until(lambda d: 'Op Halcyon' in d.find_element(By.ID, 'channel').text)
        wait.until(lambda d: not connect.is_enabled() and disconnect.is_enabled())
        # beta, stopped by an error, can be connected, or told to stop trying.
        profiles.select_by_value('2')
        wait.until(lambda d: d.find_element(By.ID, 'state-dot').get_attribute('class') == 'dot error')
        wait.until(lambda d: connect.is_enabled() and disconnect.is_enabled())
        profiles.select_by_value('1')
        wait.until(lambda d: not connect.is_enabled() and disconnect.is_enabled())

        def tell_server(line):
            server.stdin.write(line + '\n')
            server.stdin.flush()

        def log_text(d):
            return d.find_element(By.ID, 'log').text

        def value(element):
            return element.get_attribute('value')

        def confirm(accept, text):
            """Answers the page's confirmation, which must ask exactly this."""
            alert = wait.until(expected_conditions.alert_is_present())
            assert alert.text == text, alert.text
            if accept:
                alert.accept()
            else:
                alert.dismiss()

        def chat_lines(text):
            return [line for line in server_out.seen if line == 'chat: ' + text]

        # Up and Down walk the lines sent from this page; what was being typed comes back at the end.
        box = driver.find_element(By.ID, 'input')
        box.send_keys('hello from the panel\n')
        server_out.wait_for('chat: hello from the panel')
        wait.until(lambda d: value(box) == '')
        box.send_keys('a draft')
        for key, expected in ((Keys.ARROW_UP, 'hello from the panel'), (Keys.ARROW_UP, '//ver'),
                              (Keys.ARROW_UP, '//ver'), (Keys.ARROW_DOWN, 'hello from the panel'),
                              (Keys.ARROW_DOWN, 'a draft')):
            box.send_keys(key)
            assert value(box) == expected, (expected, value(box))

        # Tab completes a user's name from the channel, and Tab again the next one; after "//" or
        # the trigger it completes a command. With nothing to complete, Tab moves on as usual.
        for name in ('Visitor', 'Victor'):
            tell_server('join ' + name)
        wait.until(lambda d: 'Victor' in d.find_element(By.ID, 'roster').text and
                   'Visitor' in d.find_element(By.ID, 'roster').text)
        for typed, expected in (('hi vi', ['hi Victor ', 'hi Visitor ', 'hi Victor ']),
                                ('//tempb', ['//tempban ', '//tempbans ']),
                                ('!who', ['!whoami ', '!whois ']),
                                ('//kick vis', ['//kick Visitor '])):
            box.clear()
            box.send_keys(typed)
            for completed in expected:
                box.send_keys(Keys.TAB)
                assert value(box) == completed, (typed, completed, value(box))
            assert driver.switch_to.active_element == box, 'Tab stayed in the input line'
        box.clear()
        box.send_keys('zzz' + Keys.TAB)
        assert value(box) == 'zzz' and driver.switch_to.active_element != box, 'nothing to complete'
        box.clear()

        # Show Channel Talk: what the channel says comes into the log.
        driver.find_element(By.ID, 'rule-channeltalk').click()
        wait.until(lambda d: 'Local reply: Show Channel Talk => ON' in log_text(d))
        assert driver.find_element(By.ID, 'rule-channeltalk').is_selected()
        tell_server('talk Visitor the channel is in view')
        wait.until(lambda d: 'the channel is in view' in log_text(d))

        # The greeting: a command for the server is refused with the reason; a greeting greets.
        greet = driver.find_element(By.ID, 'greet')
        greet_set = driver.find_element(By.CSS_SELECTOR, '#greet-form button[type=submit]')
        greet.send_keys('/ban %user%')
        greet_set.click()
        wait.until(lambda d: 'only /me and /emote' in d.find_element(By.ID, 'message').text)
        greet.clear()
        greet.send_keys('Welcome %user%!')
        greet_set.click()
        wait.until(lambda d: d.find_element(By.ID, 'greet-state').text.startswith('Said to every user who joins.'))
        tell_server('join Newbie')
        server_out.wait_for('chat: Welcome Newbie!')
        driver.find_element(By.ID, 'announce').send_keys('Read the rules at example.org')
        driver.find_element(By.ID, 'announce-every').send_keys('30')
        driver.find_element(By.CSS_SELECTOR, '#announce-form button[type=submit]').click()
        wait.until(lambda d: d.find_element(By.ID, 'announce-state').text == 'Said every 30 minutes.')

        # The actions of a roster row, as the profile's account.
        def user_action(name, label):
            rows = [b for b in driver.find_elements(By.CSS_SELECTOR, '#roster button.user') if b.text == name]
            assert rows, name
            if rows[0].get_attribute('aria-expanded') != 'true':
                rows[0].click()
            wait.until(lambda d: d.find_element(By.ID, 'user-actions').get_attribute('aria-label') ==
                       'Actions for ' + name)
            driver.find_element(By.CSS_SELECTOR, '#user-actions button[data-action="%s"]' % label).click()

        user_action('Visitor', 'Whois')
        wait.until(lambda d: d.find_element(By.ID, 'message').text == 'Visitor has no entry in the user database.')
        user_action('Visitor', 'Kick')
        server_out.wait_for('chat: /kick visitor Kicked')
        user_action('Visitor', 'Ban')
        confirm(False, 'Ban Visitor from the channel?')
        user_action('Visitor', 'Ban')
        confirm(True, 'Ban Visitor from the channel?')
        server_out.wait_for('chat: /ban visitor Banned')
        user_action('Visitor', '1h')
        confirm(True, 'Ban Visitor for 1 hour?')
        server_out.wait_for('chat: /ban visitor Temporary ban')
        assert len(chat_lines('/ban visitor Banned')) == 1, 'the declined ban was never sent'
        user_action('Victor', '1d')
        confirm(True, 'Ban Victor for 1 day?')
        server_out.wait_for('chat: /ban victor Temporary ban')
        tempbans = driver.find_element(By.ID, 'tempbans')
        wait.until(lambda d: 'Visitor' in tempbans.text and 'Victor' in tempbans.text)
        assert tempbans.text.index('Visitor') < tempbans.text.index('Victor'), 'the soonest to end first'
        # Lift: the ban ends at once and the server is told.
        driver.find_element(By.CSS_SELECTOR, '#tempbans button[aria-label="Lift the ban of Visitor"]').click()
        server_out.wait_for('chat: /unban visitor')
        wait.until(lambda d: 'Visitor' not in tempbans.text and 'Victor' in tempbans.text)
        # The scripts card: Off switches the script off, Reload loads it again.
        scripts = driver.find_element(By.ID, 'scripts')
        wait.until(lambda d: 'rules.lua running · commands: rules' in scripts.text)
        driver.find_element(By.CSS_SELECTOR, '#scripts button[aria-label="Off rules.lua"]').click()
        wait.until(lambda d: 'rules.lua off' in scripts.text)
        assert not driver.find_element(By.CSS_SELECTOR, '#scripts button[aria-label="Off rules.lua"]').is_enabled()
        driver.find_element(By.CSS_SELECTOR, '#scripts button[aria-label="Reload rules.lua"]').click()
        wait.until(lambda d: 'rules.lua running' in scripts.text)
        user_action('Newbie', 'Safelist')
        wait.until(lambda d: d.find_element(By.ID, 'message').text == 'Newbie is on the safelist.')
        # Copy name puts the name on the clipboard.
        driver.execute_cdp_cmd('Browser.grantPermissions', {
            'origin': 'http://127.0.0.1:%d' % web_port,
            'permissions': ['clipboardReadWrite', 'clipboardSanitizedWrite']})
        user_action('Newbie', 'Copy name')
        wait.until(lambda d: d.find_element(By.ID, 'message').text == 'Copied Newbie.')
        copied = driver.execute_async_script(
            'navigator.clipboard.readText().then(arguments[0], (e) => arguments[0]("failed: " + e))')
        assert copied == 'Newbie', copied

        # A list entry is removed only once the confirmation is accepted.
        entries = driver.find_element(By.ID, 'list-entries')
        remove = driver.find_element(By.CSS_SELECTOR, '#list-entries button[aria-label="Remove [x]"]')
        remove.click()
        confirm(False, 'Remove "[x]" from Tag bans?')
        assert '[x]' in entries.text, 'declined: still there'
        remove.click()
        confirm(True, 'Remove "[x]" from Tag bans?')
        wait.until(lambda d: '[x]' not in d.find_element(By.ID, 'list-entries').text)
        entry = driver.find_element(By.ID, 'list-entry')
        for tag in ('[clan]', 'Spam'):
            entry.send_keys(tag + Keys.ENTER)
            wait.until(lambda d: tag in d.find_element(By.ID, 'list-entries').text)

        # The session's cookie is kept for a week, so it survives a restart of the browser.
        cookies = {c['name']: c for c in driver.get_cookies()}
        session = cookies['halcyon_session_%d' % web_port]
        assert session['httpOnly'] and session['sameSite'] == 'Strict', session
        assert 6.9 * 86400 < session['expiry'] - time.time() <= 7 * 86400 + 60, session
        driver.quit()
        driver = webdriver.Chrome(service=Service(DRIVER), options=options)
        wait = WebDriverWait(driver, 20)
        driver.get('http://127.0.0.1:%d/' % web_port)
        wait.until(lambda d: d.find_element(By.ID, 'panel-view').is_displayed())
        assert not driver.find_element(By.ID, 'signin-view').is_displayed()
        wait.until(lambda d: d.find_element(By.ID, 'live').text == 'live')
        wait.until(lambda d: 'Victor' in d.find_element(By.ID, 'tempbans').text)
        Select(driver.find_element(By.ID, 'lists-kind')).select_by_value('tags')
        wait.until(lambda d: 'Spam' in d.find_element(By.ID, 'list-entries').text)

        pictures = os.environ.get('PANEL_SCREENSHOTS')
        if pictures:
            os.makedirs(pictures, exist_ok=True)
            user_action('Victor', 'Whois')
            wait.until(lambda d: d.find_element(By.ID, 'message').text == 'Victor has no entry in the user database.')
            driver.execute_script('document.activeElement.blur()')
            for width, height in ((1400, 900), (1024, 700), (390, 844)):
                driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
                    'width': width, 'height': height, 'deviceScaleFactor': 1, 'mobile': width < 600})
                driver.execute_script('window.scrollTo(0, 0)')
                driver.save_screenshot(os.path.join(pictures, 'panel-%dx%d.png' % (width, height)))
                # The message seen once; the other pictures show what it covered.
                wait.until(lambda d: d.find_element(By.ID, 'message').text == '')
            # The whole page at a phone's width, every card below the log, laid out for 844 pixels.
            shot = driver.execute_cdp_cmd('Page.captureScreenshot', {'captureBeyondViewport': True, 'clip': {
                'x': 0, 'y': 0, 'width': 390, 'scale': 1,
                'height': driver.execute_script('return document.documentElement.scrollHeight')}})
            with open(os.path.join(pictures, 'panel-390x844-full.png'), 'wb') as picture:
                picture.write(base64.b64decode(shot['data']))
            driver.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})

        # A clean end: exit status 0 and nothing on standard error.
        driver.quit()
        driver = None
        bot.send_signal(signal.SIGTERM)
        status = bot.wait(timeout=30)
        errors = [line for line in bot_err.rest() if line.strip()]
        assert status == 0, 'halcyon-cli ended with %r; standard error:\n%s' % (status, '\n'.join(errors))
        assert not errors, 'halcyon-cli wrote on standard error:\n' + '\n'.join(errors)
        print('1 passed, 0 failed', flush=True)
        return 0
    finally:
        if driver is not None:
            driver.quit()
        for process in processes:
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
