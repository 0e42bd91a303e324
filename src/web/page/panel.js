// The panel's page: everything from the server is put in as text (textContent), never as markup.
'use strict';

const $ = (id) => document.getElementById(id);
const state = { csrf: '', slot: 0, profiles: [], socket: null, rosterChanges: -1, retry: null, lastLine: 0, early: null };
const MaxLogLines = 1000;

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
}

function showDetails(d) {
  const i = state.profiles.findIndex((p) => p.slot === d.slot);
  if (i >= 0) state.profiles[i] = Object.assign(state.profiles[i], d);
  showSummary();
  for (const box of document.querySelectorAll('[data-rule]')) box.checked = !!d.rules[box.dataset.rule];
  if (document.activeElement !== $('pinglimit')) $('pinglimit').value = d.rules.pinglimit === null ? '' : String(d.rules.pinglimit);
  if (document.activeElement !== $('trigger')) $('trigger').value = d.trigger;
}

async function selectProfile(slot) {
  state.slot = slot;
  state.rosterChanges = -1;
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
  const body = $('roster');
  body.textContent = '';
  for (const [name, ping, flags, product] of data.users) {
    const tr = document.createElement('tr');
    for (const value of [name, String(ping), product]) {
      const td = document.createElement('td');
      td.textContent = value;
      tr.appendChild(td);
    }
    // Operators of every kind: the server's administrators, the channel's, an account's.
    if (flags & 0x0B) tr.firstChild.className = 'op';
    body.appendChild(tr);
  }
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
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.textContent = 'Remove';
    const name = kind === 'users' ? entry.split(' ')[0] : entry;
    remove.setAttribute('aria-label', 'Remove ' + entry);
    remove.addEventListener('click', () => changeList('remove', name));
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
  try { showDetails(await api('/api/profiles/' + state.slot + path, body || {})); } catch (e) { say(e.message); }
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
    try {
      await api('/api/profiles/' + state.slot + '/input', { text: text });
      $('input').value = '';
      if (text.startsWith('//')) loadList();
    } catch (e) { say(e.message); }
  });
  for (const box of document.querySelectorAll('[data-rule]'))
    box.addEventListener('change', () => act('/rule', { name: box.dataset.rule, value: box.checked ? 'on' : 'off' }));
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
