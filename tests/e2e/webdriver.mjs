// A small W3C WebDriver client: just the calls the journeys need, over Node's own fetch.

const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';

export class WebDriverError extends Error {}

async function call(base, method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const payload = await response.json().catch(() => ({}));
  if (!response.ok) {
    const v = payload.value || {};
    throw new WebDriverError(`${method} ${path}: ${v.error || response.status} ${v.message || ''}`);
  }
  return payload.value;
}

export class Element {
  constructor(session, id) {
    this.session = session;
    this.id = id;
    this.ref = { [ELEMENT_KEY]: id };
  }
  click() {
    return this.session.cmd('POST', `/element/${this.id}/click`, {});
  }
  sendKeys(text) {
    return this.session.cmd('POST', `/element/${this.id}/value`, { text });
  }
  clear() {
    return this.session.cmd('POST', `/element/${this.id}/clear`, {});
  }
  text() {
    return this.session.cmd('GET', `/element/${this.id}/text`);
  }
  attribute(name) {
    return this.session.cmd('GET', `/element/${this.id}/attribute/${encodeURIComponent(name)}`);
  }
  property(name) {
    return this.session.cmd('GET', `/element/${this.id}/property/${encodeURIComponent(name)}`);
  }
  displayed() {
    return this.session.cmd('GET', `/element/${this.id}/displayed`);
  }
}

export class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  static async create(base, capabilities) {
    const value = await call(base, 'POST', '/session', {
      capabilities: { alwaysMatch: capabilities },
    });
    return new Session(base, value.sessionId);
  }

  cmd(method, path, body) {
    return call(this.base, method, `/session/${this.id}${path}`, body);
  }

  url() {
    return this.cmd('GET', '/url');
  }
  navigate(url) {
    return this.cmd('POST', '/url', { url });
  }
  refresh() {
    return this.cmd('POST', '/refresh', {});
  }
  title() {
    return this.cmd('GET', '/title');
  }
  execute(script, ...args) {
    return this.cmd('POST', '/execute/sync', { script, args });
  }
  executeAsync(script, ...args) {
    return this.cmd('POST', '/execute/async', { script, args });
  }
  setTimeouts(timeouts) {
    return this.cmd('POST', '/timeouts', timeouts);
  }
  screenshot() {
    return this.cmd('GET', '/screenshot');
  }
  windowRect() {
    return this.cmd('GET', '/window/rect');
  }
  setWindowRect(rect) {
    return this.cmd('POST', '/window/rect', rect);
  }
  async find(css) {
    const value = await this.cmd('POST', '/element', { using: 'css selector', value: css });
    return new Element(this, value[ELEMENT_KEY]);
  }
  async findAll(css) {
    const values = await this.cmd('POST', '/elements', { using: 'css selector', value: css });
    return values.map((v) => new Element(this, v[ELEMENT_KEY]));
  }
  // Sends keys to whatever has the focus.
  keys(text) {
    const actions = [];
    for (const ch of text) {
      actions.push({ type: 'keyDown', value: ch }, { type: 'keyUp', value: ch });
    }
    return this.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
  }
  // Presses the keys together, in order, and lets them go in the reverse order.
  chord(...keys) {
    const actions = [
      ...keys.map((value) => ({ type: 'keyDown', value })),
      ...[...keys].reverse().map((value) => ({ type: 'keyUp', value })),
    ];
    return this.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
  }
  windowHandle() {
    return this.cmd('GET', '/window');
  }
  windowHandles() {
    return this.cmd('GET', '/window/handles');
  }
  switchToWindow(handle) {
    return this.cmd('POST', '/window', { handle });
  }
  closeWindow() {
    return this.cmd('DELETE', '/window');
  }
  delete() {
    return call(this.base, 'DELETE', `/session/${this.id}`);
  }
}

export const Keys = { ENTER: '\uE007', ESCAPE: '\uE00C', TAB: '\uE004', BACKSPACE: '\uE003' };
