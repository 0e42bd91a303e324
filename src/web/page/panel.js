// The panel's page: everything from the server is put in as text (textContent), never as markup.
'use strict';

const $ = (id) => document.getElementById(id);
const state = {
  csrf: '', slot: 0, profiles: [], socket: null, rosterChanges: -1, retry: null, lastLine: 0, early: null,
  rows: [], users: [], commands: [], trigger: '', openUser: null, tempBans: -1,
  history: new Map(), // slot: the lines sent from this page, oldest first
  walk: null,         // while Up and Down walk the history: { index, draft }
  completion: null,   // while Tab cycles: { start, length, candidates, index, value }
};
const MaxLogLines = 1000;
const MaxHistory = 100;
const TempBanDurations = [['10m', '10 minutes'], ['1h', '1 hour'], ['1d', '1 day'], ['7d', '7 days']];

async function api(path, body) {
  const options = { credentials: 'same-origin', headers: {} };
  if (body !== undefined) {
    options.method = 'POST';
    options.headers['Content-Type'] = 'application/json';
    options.headers['X-Halcyon-Csrf'] = state.csrf;
    options.body = JSON.stringify(body);
  }
  const response = await fetch(path, options);
  let data = {};
  try { data = await response.json(); } catch (e) { /* an empty answer */ }
  if (response.status === 401 && path !== '/api/signin') showSignIn();
  if (!response.ok) throw new Error(data.error || ('The panel answered ' + response.status + '.'));
  return data;
}

// A button of a list entry; label names what it acts on, for screen readers.
function entryButton(text, label, onClick) {
  const button = document.createElement('button');
  button.type = 'button';
  button.textContent = text;
  button.setAttribute('aria-label', label);
  button.addEventListener('click', onClick);
  return button;
}

// A list entry: its name in bold and what is said of it, then its buttons kept together.
function entryRow(name, about, buttons) {
  const li = document.createElement('li');
  const text = document.createElement('span');
  const strong = document.createElement('strong');
  strong.textContent = name;
  const hint = document.createElement('span');
  hint.className = 'hint';
  hint.textContent = about;
  text.append(strong, hint);
  let tail = buttons[0];
  if (buttons.length > 1) {
    tail = document.createElement('span');
    for (const button of buttons) tail.append(button, ' ');
  }
  li.append(text, tail);
  return li;
}

function say(text) {
  $('message').textContent = text;
  clearTimeout(say.timer);
  say.timer = setTimeout(() => { $('message').textContent = ''; }, 4000);
}

function showSignIn() {
  state.csrf = '';
  if (state.socket) state.socket.close();
  $('panel-view').hidden = true;
  $('signin-view').hidden = false;
  $('token').focus();
}

async function showPanel() {
  $('signin-view').hidden = true;
  $('panel-view').hidden = false;
  const data = await api('/api/profiles');
  setProfiles(data.profiles);
  openLive();
  $('input').focus();
}

function setProfiles(profiles) {
  state.profiles = profiles;
  const select = $('profile');
  if (select.options.length !== profiles.length) {
    select.textContent = '';
    for (const p of profiles) {
      const option = document.createElement('option');
      option.value = String(p.slot);
      select.appendChild(option);
    }
  }
  profiles.forEach((p, i) => { select.options[i].textContent = p.name + ' — ' + p.status; });
  if (!profiles.some((p) => p.slot === state.slot) && profiles.length > 0) selectProfile(profiles[0].slot);
  else showSummary();
}

function current() { return state.profiles.find((p) => p.slot === state.slot); }

function showSummary() {
  const p = current();
  if (!p) return;
  $('profile').value = String(p.slot);
  $('status').textContent = p.status;
  $('state-dot').className = 'dot ' + p.state;
  $('channel').textContent = p.channel || '-';
  $('users').textContent = String(p.users);
  $('queue').textContent = String(p.queue);
  // Connect while the bot is off (or stopped by an error), Disconnect while it is on or on its way.
  $('connect').disabled = ['connecting', 'loggedon', 'inchannel'].includes(p.state);
  // Stopped by an error, a bot may still be about to try again: Disconnect ends that too.
  $('disconnect').disabled = p.state === 'offline';
  if (p.rosterChanges !== state.rosterChanges) {
    state.rosterChanges = p.rosterChanges;
    loadRoster();
  }
  if (p.tempBans !== state.tempBans) {
    state.tempBans = p.tempBans;
    loadTempBans();
  }
}

// A field shows what the server holds, unless the user has typed into it since it was filled.
function fill(input, value) {
  if (document.activeElement === input) return;
  if (input.dataset.shown === undefined || input.value === input.dataset.shown) input.value = value;
  input.dataset.shown = value;
}

function showDetails(d) {
  const i = state.profiles.findIndex((p) => p.slot === d.slot);
  if (i >= 0) state.profiles[i] = Object.assign(state.profiles[i], d);
  showSummary();
  for (const box of document.querySelectorAll('[data-rule]')) box.checked = !!d.rules[box.dataset.rule];
  if (document.activeElement !== $('pinglimit')) $('pinglimit').value = d.rules.pinglimit === null ? '' : String(d.rules.pinglimit);
  if (document.activeElement !== $('trigger')) $('trigger').value = d.trigger;
  // The summaries pushed later lack these: they are kept apart.
  state.trigger = d.trigger;
  if (d.commands) state.commands = d.commands;
  if (d.messages) showMessages(d.messages);
  if (d.scripts) showScripts(d.scripts);
  if (d.lists) $('lists-where').textContent = d.lists;
}

function showScripts(scripts) {
  const list = $('scripts');
  list.textContent = '';
  for (const script of scripts) {
    const about = ' ' + script.state +
      (script.commands.length ? ' · commands: ' + script.commands.join(', ') : '') +
      (script.error ? ' · last error: ' + script.error : '');
    const buttons = [['reload', 'Reload'], ['off', 'Off']].map(([action, label]) =>
      entryButton(label, label + ' ' + script.file, () => steerScript(action, script.file)));
    buttons[1].disabled = script.state !== 'running';
    list.appendChild(entryRow(script.file, about, buttons));
  }
  $('scripts-total').textContent = scripts.length === 0
    ? 'None. Put *.lua files into the folder "Scripts" of the profile\'s folder (see SCRIPTS in the guide).'
    : 'Loaded from the profile\'s folder "Scripts", in name order.';
}

async function steerScript(action, file) {
  try {
    const d = await api('/api/profiles/' + state.slot + '/scripts/' + action, { name: file });
    showDetails(d);
    say(action === 'reload' ? file + ' is loaded again.' : file + ' is switched off.');
  } catch (e) { say(e.message); }
}

function showMessages(m) {
  fill($('greet'), m.greet);
  fill($('announce'), m.announce);
  fill($('announce-every'), m.announceEvery > 0 ? String(m.announceEvery) : '');
  $('greet-state').textContent = (m.greet ? 'Said to every user who joins.' : 'No greeting.') +
    ' %user% and %channel% are filled in.';
  $('announce-state').textContent = !m.announce ? 'No announcement.'
    : m.announceEvery > 0 ? 'Said every ' + m.announceEvery + (m.announceEvery === 1 ? ' minute.' : ' minutes.')
      : 'Stopped; the text is kept.';
}

async function selectProfile(slot) {
  state.slot = slot;
  state.rosterChanges = -1;
  state.tempBans = -1;
  state.openUser = null;
  state.walk = null;
  state.completion = null;
  for (const id of ['greet', 'announce', 'announce-every']) delete $(id).dataset.shown;
  $('log').textContent = '';
  // Lines pushed while the last lines are on their way are held, then added after them.
  state.early = [];
  const [details, log] = await Promise.all([api('/api/profiles/' + slot), api('/api/profiles/' + slot + '/log')]);
  if (slot !== state.slot) return;
  showDetails(details);
  for (const line of log.lines) addLine(line, false);
  state.lastLine = log.last;
  const early = state.early;
  state.early = null;
  for (const line of early) pushed(line);
  scrollLog(true);
  loadList();
}

function addLine(line, scroll) {
  const row = document.createElement('div');
  if (line.time) {
    const stamp = document.createElement('span');
    stamp.style.color = '#ffffff';
    stamp.textContent = line.time;
    row.appendChild(stamp);
  }
  for (const [colour, text] of line.pieces) {
    const piece = document.createElement('span');
    if (/^#[0-9a-f]{6}$/.test(colour)) piece.style.color = colour;
    piece.textContent = text;
    row.appendChild(piece);
  }
  const log = $('log');
  const atEnd = log.scrollTop + log.clientHeight >= log.scrollHeight - 4;
  log.appendChild(row);
  while (log.childElementCount > MaxLogLines) log.removeChild(log.firstChild);
  if (scroll) scrollLog(atEnd);
}

function pushed(line) {
  if (state.early) { state.early.push(line); return; }
  if (line.n <= state.lastLine) return;
  state.lastLine = line.n;
  addLine(line, true);
}

function scrollLog(toEnd) { if (toEnd) $('log').scrollTop = $('log').scrollHeight; }

async function loadRoster() {
  const slot = state.slot;
  const data = await api('/api/profiles/' + slot + '/roster');
  if (slot !== state.slot) return;
  state.rows = data.users;
  state.users = data.users.map((u) => u[0]);
  showRoster();
}

function showRoster() {
  const body = $('roster');
  const focused = document.activeElement && body.contains(document.activeElement) ? document.activeElement.dataset.user : undefined;
  body.textContent = '';
  if (!state.users.includes(state.openUser)) state.openUser = null;
  for (const [name, ping, flags, product] of state.rows) {
    const tr = document.createElement('tr');
    const who = document.createElement('td');
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'user';
    button.textContent = name;
    button.dataset.user = name;
    button.setAttribute('aria-expanded', String(name === state.openUser));
    button.setAttribute('aria-controls', 'user-actions');
    button.addEventListener('click', () => {
      state.openUser = state.openUser === name ? null : name;
      showRoster();
    });
    // Operators of every kind: the server's administrators, the channel's, an account's.
    if (flags & 0x0B) who.className = 'op';
    who.appendChild(button);
    tr.appendChild(who);
    for (const value of [String(ping), product]) {
      const td = document.createElement('td');
      td.textContent = value;
      tr.appendChild(td);
    }
    body.appendChild(tr);
    if (name === state.openUser) body.appendChild(userActions(name));
    if (name === focused) button.focus();
  }
}

// The row of actions under a user's row: each runs the command a "//" line would.
function userActions(name) {
  const tr = document.createElement('tr');
  tr.className = 'useractions';
  const td = document.createElement('td');
  td.colSpan = 3;
  const group = document.createElement('div');
  group.id = 'user-actions';
  group.setAttribute('role', 'group');
  group.setAttribute('aria-label', 'Actions for ' + name);
  const add = (label, title, handler, danger) => {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = label;
    button.title = title;
    button.dataset.action = label;
    if (danger) button.className = 'danger';
    button.addEventListener('click', handler);
    group.appendChild(button);
    return button;
  };
  add('Whois', 'Say ' + name + "'s access level", () => userAction('whois', name));
  add('Kick', 'Kick ' + name + ' from the channel', () => userAction('kick', name), true);
  add('Ban', 'Ban ' + name + ' from the channel', () => {
    if (confirm('Ban ' + name + ' from the channel?')) userAction('ban', name);
  }, true);
  const temporary = document.createElement('span');
  temporary.className = 'label';
  temporary.textContent = 'Ban for';
  group.appendChild(temporary);
  for (const [duration, words] of TempBanDurations)
    add(duration, 'Ban ' + name + ' for ' + words, () => {
      if (confirm('Ban ' + name + ' for ' + words + '?')) userAction('tempban', name, duration);
    }, true);
  add('Safelist', 'Add ' + name + ' to the safelist', () => addToSafelist(name));
  add('Copy name', 'Copy ' + name + ' to the clipboard', () => copyText(name));
  group.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape') return;
    state.openUser = null;
    showRoster();
    const button = [...document.querySelectorAll('#roster button.user')].find((b) => b.dataset.user === name);
    if (button) button.focus();
  });
  td.appendChild(group);
  tr.appendChild(td);
  return tr;
}

async function userAction(action, name, duration) {
  const body = { name: name };
  if (duration) body.duration = duration;
  try {
    const d = await api('/api/profiles/' + state.slot + '/roster/' + action, body);
    showDetails(d);
    if (action === 'whois') say(d.access === null ? name + ' has no entry in the user database.' : name + ' => ' + d.access);
    else say((action === 'kick' ? 'Kick' : 'Ban') + ' of ' + name + ' sent; the log tells what happened.');
  } catch (e) { say(e.message); }
}

async function addToSafelist(name) {
  try {
    const d = await api('/api/profiles/' + state.slot + '/lists/safelist/add', { entry: name });
    say(d.changed ? name + ' is on the safelist.' : 'Nothing changed; the log says why.');
    if ($('lists-kind').value === 'safelist') loadList();
  } catch (e) { say(e.message); }
}

async function copyText(text) {
  try {
    await navigator.clipboard.writeText(text);
  } catch (e) {
    // Without the clipboard interface (a page not on https or localhost): the older way.
    const area = document.createElement('textarea');
    area.value = text;
    area.setAttribute('readonly', '');
    area.className = 'sr';
    document.body.appendChild(area);
    area.select();
    const copied = document.execCommand('copy');
    area.remove();
    if (!copied) { say('The browser did not let the page copy.'); return; }
  }
  say('Copied ' + text + '.');
}

async function loadTempBans() {
  const slot = state.slot;
  const data = await api('/api/profiles/' + slot + '/tempbans');
  if (slot !== state.slot) return;
  const list = $('tempbans');
  list.textContent = '';
  for (const ban of data.bans) {
    const about = ' until ' + endText(ban.end) + ' · by ' + ban.by + (ban.reason ? ' · ' + ban.reason : '');
    const lift = entryButton('Lift', 'Lift the ban of ' + ban.name, () => liftTempBan(ban.name));
    list.appendChild(entryRow(ban.name, about, [lift]));
  }
  $('tempbans-total').textContent = data.total === 0 ? 'None running.'
    : data.total + (data.total === 1 ? ' running' : ' running, the soonest to end first') +
      (data.total > data.bans.length ? '; the first ' + data.bans.length + ' shown.' : '.');
}

// An end as the browser's local time: the time alone today, else with the day.
function endText(iso) {
  const end = new Date(iso);
  if (isNaN(end)) return iso;
  const time = { hour: '2-digit', minute: '2-digit' };
  return end.toDateString() === new Date().toDateString() ? end.toLocaleTimeString([], time)
    : end.toLocaleString([], Object.assign({ weekday: 'short', day: 'numeric', month: 'short' }, time));
}

async function liftTempBan(name) {
  try {
    const d = await api('/api/profiles/' + state.slot + '/tempbans/lift', { name: name });
    say(d.changed ? 'The ban of ' + name + ' is lifted.' : 'Nothing changed; the log says why.');
  } catch (e) { say(e.message); }
  loadTempBans();
}

async function loadList() {
  const kind = $('lists-kind').value;
  $('list-level').hidden = kind !== 'users';
  const data = await api('/api/profiles/' + state.slot + '/lists/' + kind);
  const list = $('list-entries');
  list.textContent = '';
  for (const entry of data.entries) {
    const li = document.createElement('li');
    const text = document.createElement('span');
    text.textContent = entry;
    const name = kind === 'users' ? entry.split(' ')[0] : entry;
    const remove = entryButton('Remove', 'Remove ' + entry, () => {
      const listName = $('lists-kind').selectedOptions[0].textContent;
      if (confirm('Remove "' + entry + '" from ' + listName + '?')) changeList('remove', name);
    });
    li.append(text, remove);
    list.appendChild(li);
  }
  $('list-total').textContent = data.total + (data.total === 1 ? ' entry' : ' entries') +
    (data.total > data.entries.length ? ', the first ' + data.entries.length + ' shown' : '');
}

async function changeList(action, entry, level) {
  const kind = $('lists-kind').value;
  const body = { entry: entry };
  if (level !== undefined) body.level = level;
  try {
    const d = await api('/api/profiles/' + state.slot + '/lists/' + kind + '/' + action, body);
    say(d.changed ? (action === 'add' ? 'Added.' : 'Removed.') : 'Nothing changed; the log says why.');
    await loadList();
  } catch (e) { say(e.message); }
}

function openLive() {
  if (state.socket) return;
  const socket = new WebSocket((location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/api/live');
  state.socket = socket;
  socket.onopen = () => { $('live').textContent = 'live'; $('live').className = 'live on'; };
  socket.onclose = () => {
    state.socket = null;
    $('live').textContent = 'offline';
    $('live').className = 'live';
    // Still signed in (the program may have restarted, ending the session): open it again.
    if (state.csrf) {
      clearTimeout(state.retry);
      state.retry = setTimeout(() => api('/api/session').then(openLive, () => {}), 3000);
    }
  };
  socket.onmessage = (event) => {
    const message = JSON.parse(event.data);
    if (message.type === 'log') {
      for (const line of message.lines) if (line.slot === state.slot) pushed(line);
      if (message.leftOut) addLine({ time: '', pieces: [['#ff8080', '(' + message.leftOut + ' lines left out here; the log file has them.)']] }, true);
    } else if (message.type === 'profiles') {
      setProfiles(message.profiles);
    }
  };
}

async function act(path, body) {
  try {
    const d = await api('/api/profiles/' + state.slot + path, body || {});
    showDetails(d);
    return d;
  } catch (e) { say(e.message); }
}

async function setMessage(path, body, what) {
  const d = await act(path, body);
  if (!d) return;
  for (const id of ['greet', 'announce', 'announce-every']) delete $(id).dataset.shown;
  showMessages(d.messages);
  say(d.changed ? what : 'Nothing changed; the log says why.');
}

// The lines sent from this page for the profile on show, and Up and Down through them.
function remember(text) {
  const lines = state.history.get(state.slot) || [];
  if (lines[lines.length - 1] !== text) lines.push(text);
  if (lines.length > MaxHistory) lines.splice(0, lines.length - MaxHistory);
  state.history.set(state.slot, lines);
  state.walk = null;
}

function walkHistory(input, older) {
  const lines = state.history.get(state.slot) || [];
  const walk = state.walk || { index: -1, draft: input.value };
  const index = walk.index + (older ? 1 : -1);
  if (index >= lines.length || index < -1) return;
  walk.index = index;
  state.walk = index === -1 ? null : walk;
  input.value = index === -1 ? walk.draft : lines[lines.length - 1 - index];
  input.setSelectionRange(input.value.length, input.value.length);
}

// Tab: the word before the cursor completed from the channel's users, or, right after "//" or the
// trigger, from the command names; Tab again gives the next match. False when there is nothing
// to complete, so that Tab moves on to the next field as usual.
function complete(input) {
  const c = state.completion;
  if (!(c && input.value === c.value && input.selectionStart === c.start + c.length)) {
    const text = input.value;
    const cursor = input.selectionStart;
    if (cursor !== input.selectionEnd) return false;
    const trigger = state.trigger;
    const prefix = text.startsWith('//') ? '//' : trigger && text.startsWith(trigger) ? trigger : null;
    let start = cursor;
    while (start > 0 && text[start - 1] !== ' ') start--;
    let candidates;
    if (prefix !== null && cursor >= prefix.length && !text.slice(prefix.length, cursor).includes(' ')) {
      start = prefix.length;
      const typed = text.slice(start, cursor).toLowerCase();
      const names = prefix === '//' ? state.commands.concat(['help']) : state.commands;
      candidates = names.filter((n) => n.startsWith(typed)).sort();
    } else {
      const typed = text.slice(start, cursor).toLowerCase();
      if (!typed) return false;
      candidates = state.users.filter((n) => n.toLowerCase().startsWith(typed))
        .sort((a, b) => a.toLowerCase().localeCompare(b.toLowerCase()));
    }
    if (candidates.length === 0) return false;
    state.completion = { start: start, length: cursor - start, candidates: candidates, index: -1 };
  }
  const now = state.completion;
  now.index = (now.index + 1) % now.candidates.length;
  const before = input.value.slice(0, now.start);
  const after = input.value.slice(now.start + now.length);
  const insert = now.candidates[now.index] + (after.startsWith(' ') ? '' : ' ');
  input.value = before + insert + after;
  now.length = insert.length;
  now.value = input.value;
  input.setSelectionRange(now.start + insert.length, now.start + insert.length);
  return true;
}

function wire() {
  $('signin-form').addEventListener('submit', async (event) => {
    event.preventDefault();
    $('signin-error').textContent = '';
    try {
      const data = await api('/api/signin', { token: $('token').value });
      state.csrf = data.csrf;
      $('token').value = '';
      await showPanel();
    } catch (e) { $('signin-error').textContent = e.message; }
  });
  $('signout').addEventListener('click', async () => {
    try { await api('/api/signout', {}); } catch (e) { /* signed out either way */ }
    showSignIn();
  });
  $('profile').addEventListener('change', () => selectProfile(Number($('profile').value)));
  $('connect').addEventListener('click', () => act('/connect'));
  $('disconnect').addEventListener('click', () => act('/disconnect'));
  $('input-form').addEventListener('submit', async (event) => {
    event.preventDefault();
    const text = $('input').value;
    if (!text) return;
    remember(text);
    state.completion = null;
    try {
      await api('/api/profiles/' + state.slot + '/input', { text: text });
      $('input').value = '';
      if (text.startsWith('//')) { loadList(); loadTempBans(); }
    } catch (e) { say(e.message); }
  });
  $('input').addEventListener('keydown', (event) => {
    const input = $('input');
    if (event.key === 'Tab' && !event.shiftKey && !event.ctrlKey && !event.altKey && !event.metaKey) {
      if (complete(input)) event.preventDefault();
      return;
    }
    if (event.key === 'Shift') return;
    state.completion = null;
    if ((event.key === 'ArrowUp' || event.key === 'ArrowDown') && !event.shiftKey && !event.altKey) {
      event.preventDefault();
      walkHistory(input, event.key === 'ArrowUp');
    }
  });
  // Typing into a recalled line makes it the draft.
  $('input').addEventListener('input', () => { state.walk = null; });
  for (const box of document.querySelectorAll('[data-rule]')) {
    const rule = box.dataset.rule;
    // Show Channel Talk is a switch of the log, not a rule, and has a path of its own.
    box.addEventListener('change', () => act(rule === 'channeltalk' ? '/channeltalk' : '/rule',
      rule === 'channeltalk' ? { value: box.checked ? 'on' : 'off' } : { name: rule, value: box.checked ? 'on' : 'off' }));
  }
  $('greet-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const text = $('greet').value;
    if (!text.trim()) { say('Type a greeting, or Clear to have none.'); return; }
    setMessage('/greet', { text: text }, 'The greeting is set.');
  });
  $('greet-off').addEventListener('click', () => setMessage('/greet', { text: '' }, 'The greeting is cleared.'));
  $('announce-form').addEventListener('submit', (event) => {
    event.preventDefault();
    setMessage('/announce', { every: $('announce-every').value, text: $('announce').value }, 'The announcement is set.');
  });
  $('announce-off').addEventListener('click', () => setMessage('/announce', { every: 0 }, 'The announcement is stopped.'));
  $('pinglimit-form').addEventListener('submit', (event) => {
    event.preventDefault();
    act('/rule', { name: 'pingban', value: $('pinglimit').value });
  });
  $('trigger-form').addEventListener('submit', (event) => {
    event.preventDefault();
    act('/trigger', { trigger: $('trigger').value });
  });
  $('lists-kind').addEventListener('change', loadList);
  $('list-form').addEventListener('submit', async (event) => {
    event.preventDefault();
    const entry = $('list-entry').value;
    if (!entry) return;
    const level = $('lists-kind').value === 'users' ? $('list-level').value : undefined;
    await changeList('add', entry, level);
    $('list-entry').value = '';
  });
}

async function start() {
  wire();
  try {
    const data = await api('/api/session');
    state.csrf = data.csrf;
    await showPanel();
  } catch (e) { showSignIn(); }
}

start();
