#!/usr/bin/env python3
"""The web panel in a real browser: headless Chromium, driven by Selenium, signs in to halcyon-cli
--web running a profile against the scripted chat server, sees a line the server sends appear,
runs a "//" command, adds a tag ban and sees a joining user banned, disconnects and connects the
bot with the buttons, which show what it can do; a second profile, whose server is not there,
shows its own state and log. At the end halcyon-cli is stopped with SIGTERM: it must exit with 0
and print nothing on standard error.

Usage: panel_browser_test.py HALCYON_CLI SCRIPTED_CHAT_SERVER
With PANEL_SCREENSHOTS=<folder> it leaves pictures of the panel there, at a desktop's and a
phone's width.
Exits 77 (a skip for CTest) when Chromium, its driver or Selenium is missing or cannot start;
with the environment variable CI set (non-empty), that fails the run instead."""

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
        pictures = os.environ.get('PANEL_SCREENSHOTS')
        if pictures:
            for name, width, height in (('desktop', 1280, 900), ('phone', 390, 844)):
                driver.set_window_size(width, height)
                driver.save_screenshot(os.path.join(pictures, 'panel-%s.png' % name))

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
