// The main screen with the keyboard alone: from the unlock screen, a search by pinyin initials
// typed into the box that has the focus, Enter on its top hit, a Latin search, copies checked on the X clipboard, an edit saved with
// Enter, a delete confirmed with Enter, an add, the tabs, the shortcuts dialog, the list checked by
// axe-core, and the lock; and the same from the first keystroke without leaving the search box.
// Every shortcut is sent as WebDriver key actions to whatever has the focus; fields are typed
// into the same way.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import { after, afterEach, before, test } from 'node:test';

import { makeHome, repoRoot, sleep, startDisplay, waitFor } from './harness.mjs';
import {
  MASTER,
  clipboard,
  createVault,
  dismissToasts,
  entryRecord,
  isVisible,
  launch,
  openDocument,
  quitAll,
  serverRecord,
  texts,
  toast,
  toastTexts,
  typeInto,
  visible,
  waitClosed,
  writeDocument,
} from './main-screen.mjs';

const AXE_SOURCE = fs.readFileSync(createRequire(`${repoRoot}/ui/package.json`).resolve('axe-core/axe.min.js'), 'utf8');

// WebDriver's key values.
const KEY = {
  ENTER: '\uE007',
  ESCAPE: '\uE00C',
  TAB: '\uE004',
  UP: '\uE013',
  DOWN: '\uE015',
  END: '\uE010',
  BACKSPACE: '\uE003',
  HOME: '\uE011',
  DELETE: '\uE017',
  SHIFT: '\uE008',
  CONTROL: '\uE009',
  F1: '\uE031',
};

let display;
before(async () => {
  display = await startDisplay();
});
afterEach(quitAll);
after(() => display.stop());

// Presses the keys together, in order, and lets them go in the reverse order.
function press(session, ...keys) {
  return session.chord(...keys);
}

const ctrl = (session, ...keys) => press(session, KEY.CONTROL, ...keys);

// What has the focus: the selected card's record id, 'search' for the search box, or the tag.
function focused(session) {
  return session.execute(`
    const el = document.activeElement;
    if (!el || el === document.body) return 'nothing';
    if (el.closest('.search-input')) return 'search';
    if (el.classList.contains('windowed-item')) return 'card ' + el.dataset.key;
    return el.tagName.toLowerCase() + (el.placeholder ? ' ' + el.placeholder : '');`);
}

async function focusIs(session, expected) {
  await waitFor(async () => (await focused(session)) === expected, `the focus on ${expected} (now ${await focused(session)})`);
}

// The record id of the card that wears the ring; exactly one does.
async function selected(session) {
  const keys = await session.execute(
    `return [...document.querySelectorAll('.windowed-item[aria-current="true"]')].map((el) => el.dataset.key)`,
  );
  assert.equal(keys.length, 1, `one selected card, not ${JSON.stringify(keys)}`);
  return keys[0];
}

// The copy's toast, shown once (the key acted once), and the text on the X clipboard.
async function copied(session, toastText, text) {
  await waitFor(async () => (await toastTexts(session)).includes(toastText), `the toast "${toastText}"`);
  await sleep(300);
  assert.deepEqual(await toastTexts(session), [toastText]);
  await dismissToasts(session);
  await waitFor(() => clipboard(display) === text, `${JSON.stringify(text)} on the clipboard (now ${JSON.stringify(clipboard(display))})`);
}

// The list's critical and serious axe findings, in the theme shown. Colours are left to the
// accessibility journey, which knows the design's fixed ones.
async function listFindings(session) {
  const loaded = await session.execute('return typeof window.axe === "object"');
  if (!loaded) await session.execute(`${AXE_SOURCE}\nreturn typeof window.axe;`);
  const result = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    window.axe.run(document.querySelector('.content-list'), { resultTypes: ['violations'], rules: { 'color-contrast': { enabled: false } } }).then(
      (results) => done(results.violations
        .filter((violation) => violation.impact === 'critical' || violation.impact === 'serious')
        .flatMap((violation) => violation.nodes.map((node) => violation.id + ' at ' + node.target.join(' ') + ': ' + node.failureSummary))),
      (error) => done({ failed: String(error) }));`);
  assert.ok(Array.isArray(result), `axe did not run: ${result && result.failed}`);
  return result;
}

async function setTheme(session, theme) {
  await session.execute(
    `document.querySelector('#app').__vue_app__.config.globalProperties.$pinia._s.get('theme').setTheme(arguments[0]);`,
    theme,
  );
  await sleep(600);
}

// The searches: the pinyin initials of 微信 (its user name has no "wx"), and a Latin prefix of two
// titles, of which GitHub comes first.
const PINYIN_SEARCH = 'wx';
const LATIN_SEARCH = 'git';

const DOCUMENT = {
  entries: [
    entryRecord('mail', 'Mail', 'mail-user'),
    entryRecord('github', 'GitHub', 'octo'),
    entryRecord('gitlab', 'GitLab', 'lab-user', { url: 'https://gitlab.example' }),
    entryRecord('wechat', '微信', 'weixin-id'),
  ],
  servers: [serverRecord('web', 'web-1', { ip: '10.0.0.7', domain: 'web.example', username: 'deploy' })],
  passwordGroups: [],
  serverGroups: [],
};

test('the main screen by keyboard alone, from the unlock screen to the lock', async () => {
  const app = await launch(display, makeHome());
  const { session } = app;
  await createVault(app);
  await writeDocument(app, DOCUMENT, MASTER);
  await app.lock();

  // Unlock: the password and Enter.
  await typeInto(session, 'input[placeholder="输入主密码"]', MASTER);
  await press(session, KEY.ENTER);
  await app.waitForPath('/vault');
  await visible(session, '.password-card');
  await dismissToasts(session);

  // The search box has the focus: a few letters, the pinyin initials of 微信, and the top hit is
  // the selected card. (The pinyin comes a moment after the screen.)
  await focusIs(session, 'search');
  await session.keys(PINYIN_SEARCH);
  await waitFor(async () => JSON.stringify(await texts(session, '.platform-name')) === '["微信"]', 'the pinyin search');
  assert.equal(await selected(session), 'wechat');

  // Enter opens the top hit in the editor with its first field focused; Esc closes it, and the
  // focus is back on the card.
  await press(session, KEY.ENTER);
  await visible(session, '.password-editor .el-dialog__title', '编辑密码');
  await focusIs(session, 'input 如: GitHub, Gmail');
  assert.equal(await (await visible(session, '.password-editor input[placeholder="如: GitHub, Gmail"]')).property('value'), '微信');
  await press(session, KEY.ESCAPE);
  await waitClosed(session, '.password-editor');
  await focusIs(session, 'card wechat');

  // Ctrl+F: the search again, its text selected, so that typing replaces it; ↓ goes to the list.
  await ctrl(session, 'f');
  await focusIs(session, 'search');
  await session.keys(LATIN_SEARCH);
  await waitFor(async () => JSON.stringify(await texts(session, '.platform-name')) === '["GitHub","GitLab"]', 'the search');
  assert.equal(await selected(session), 'github');
  await press(session, KEY.DOWN);
  await focusIs(session, 'card github');

  // ↓ moves to GitLab; Ctrl+B and Ctrl+C copy its user name and password, Ctrl+U its address.
  await press(session, KEY.DOWN);
  await focusIs(session, 'card gitlab');
  assert.equal(await selected(session), 'gitlab');
  await ctrl(session, 'b');
  await copied(session, '账户已复制到剪贴板', 'lab-user');
  await ctrl(session, 'c');
  await copied(session, '密码已复制到剪贴板', 'gitlab-pw');
  await ctrl(session, 'u');
  await copied(session, '网址已复制到剪贴板', 'https://gitlab.example');

  // Ctrl+E edits it: Tab past the 网址 to the user name, the old one erased and a new one typed, Enter saves as 确定 does.
  await ctrl(session, 'e');
  await visible(session, '.password-editor .el-dialog__title', '编辑密码');
  await focusIs(session, 'input 如: GitHub, Gmail');
  await press(session, KEY.TAB);
  await focusIs(session, 'input 如: example.com/login');
  await press(session, KEY.TAB);
  await focusIs(session, 'input 邮箱或用户名');
  await press(session, KEY.END);
  await session.keys(KEY.BACKSPACE.repeat('lab-user'.length));
  await session.keys('lab-admin');
  await waitFor(() => session.execute('return document.activeElement.value === "lab-admin"'), 'the new user name typed');
  await press(session, KEY.ENTER);
  await toast(session, '密码已更新');
  await waitClosed(session, '.password-editor');
  assert.equal((await openDocument(app)).entries.find((e) => e.id === 'gitlab').username, 'lab-admin');
  await focusIs(session, 'card gitlab');

  // Delete asks; Enter confirms. The card after it (none under the search: the one before) is selected.
  await press(session, KEY.DELETE);
  await visible(session, '.el-message-box__message', '确定删除此密码吗？');
  await press(session, KEY.ENTER);
  await toast(session, '已删除');
  await waitClosed(session, '.el-message-box');
  assert.deepEqual((await openDocument(app)).entries.map((e) => e.id), ['mail', 'github', 'wechat']);
  await waitFor(async () => (await selected(session)) === 'github', 'GitHub selected');

  // Esc in the search box clears it; a second Esc goes to the list.
  await ctrl(session, 'f');
  await focusIs(session, 'search');
  await press(session, KEY.ESCAPE);
  await waitFor(async () => (await texts(session, '.platform-name')).length === 3, 'the whole list');
  await focusIs(session, 'search');
  await press(session, KEY.ESCAPE);
  await focusIs(session, 'card mail');
  await press(session, KEY.END);
  await focusIs(session, 'card wechat');
  await press(session, KEY.HOME);
  await focusIs(session, 'card mail');

  // Ctrl+N adds a password; Enter in a field saves it.
  await ctrl(session, 'n');
  await visible(session, '.password-editor .el-dialog__title', '添加密码');
  await focusIs(session, 'input 如: GitHub, Gmail');
  await session.keys('Keyed');
  await press(session, KEY.TAB);
  await focusIs(session, 'input 如: example.com/login');
  await session.keys('keyed.example/login');
  await press(session, KEY.TAB);
  await focusIs(session, 'input 邮箱或用户名');
  await session.keys('key-user');
  await typeInto(session, '.password-editor input[type="password"]', 'key-pw');
  await press(session, KEY.ENTER);
  await toast(session, '密码已添加');
  await waitClosed(session, '.password-editor');
  const added = (await openDocument(app)).entries.at(-1);
  assert.deepEqual([added.title, added.url, added.username, added.password], ['Keyed', 'https://keyed.example/login', 'key-user', 'key-pw']);

  // The list is a valid list for assistive technology, in both themes.
  for (const theme of ['light', 'dark']) {
    await setTheme(session, theme);
    assert.deepEqual(await listFindings(session), [], `axe on the list, ${theme} theme`);
  }
  await setTheme(session, 'light');

  // Ctrl+2: the servers, with their own selection; Ctrl+U copies the IP, Ctrl+Shift+C all details.
  await ctrl(session, '2');
  await visible(session, '.tab-servers.active');
  assert.equal(await selected(session), 'web');
  await ctrl(session, 'u');
  await copied(session, 'IP已复制到剪贴板', '10.0.0.7');
  await ctrl(session, KEY.SHIFT, 'c');
  await copied(session, '服务器信息已全部复制到剪贴板', '【web-1】\nIP: 10.0.0.7\n域名: web.example\n账户: deploy\n密码: web-pw\n');
  await ctrl(session, '1');
  await visible(session, '.tab-passwords.active');

  // Ctrl+/ and F1 show the shortcuts; Esc closes the dialog.
  for (const keys of [[KEY.CONTROL, '/'], [KEY.F1]]) {
    await press(session, ...keys);
    await visible(session, '.shortcuts-dialog .el-dialog__title', '键盘快捷键');
    const rows = await texts(session, '.shortcuts-dialog .shortcut-row .shortcut-description');
    assert.ok(rows.includes('复制账户') && rows.includes('锁定（退出登录）'), rows.join(', '));
    await press(session, KEY.ESCAPE);
    await waitClosed(session, '.shortcuts-dialog');
  }
  assert.equal(await isVisible(session, '.el-message-box'), false);

  // Ctrl+L locks once: one new view, on the unlock screen.
  const lockedView = await session.windowHandle();
  await ctrl(session, 'l').catch(() => {});
  const next = await waitFor(async () => (await session.windowHandles()).find((handle) => handle !== lockedView), 'the new view');
  await session.switchToWindow(next);
  await waitFor(async () => !(await session.windowHandles()).includes(lockedView), 'the locked view to close');
  await app.waitForPage();
  await app.waitForPath('/unlock');
  await sleep(500);
  assert.deepEqual(await session.windowHandles(), [next]);
});

test('from the first keystroke: unlock, type, copy, add, switch and lock, all from the search box', async () => {
  const app = await launch(display, makeHome());
  const { session } = app;
  await createVault(app);
  await writeDocument(app, DOCUMENT, MASTER);
  await app.lock();

  // The unlock screen opens with the focus in its field: the password is typed at once.
  await focusIs(session, 'input 输入主密码');
  await session.keys(MASTER);
  await press(session, KEY.ENTER);
  await app.waitForPath('/vault');
  await visible(session, '.password-card');
  await dismissToasts(session);

  // A few letters, then the shortcuts at once: each acts on the top hit, and the focus stays.
  await focusIs(session, 'search');
  await session.keys(PINYIN_SEARCH);
  await waitFor(async () => JSON.stringify(await texts(session, '.platform-name')) === '["微信"]', 'the pinyin search');
  await ctrl(session, 'b');
  await copied(session, '账户已复制到剪贴板', 'weixin-id');
  await ctrl(session, 'c');
  await copied(session, '密码已复制到剪贴板', 'wechat-pw');
  await focusIs(session, 'search');

  // Ctrl+N adds; Esc closes the editor and gives the focus back to the search box.
  await ctrl(session, 'n');
  await visible(session, '.password-editor .el-dialog__title', '添加密码');
  await focusIs(session, 'input 如: GitHub, Gmail');
  await press(session, KEY.ESCAPE);
  await waitClosed(session, '.password-editor');
  await focusIs(session, 'search');

  // Ctrl+2 shows the servers, the focus still in the (servers') search box.
  await ctrl(session, '2');
  await visible(session, '.tab-servers.active');
  await focusIs(session, 'search');
  assert.equal(await session.execute('return document.activeElement.placeholder'), '搜索服务器...');

  // Ctrl+L locks from there.
  const lockedView = await session.windowHandle();
  await ctrl(session, 'l').catch(() => {});
  const next = await waitFor(async () => (await session.windowHandles()).find((handle) => handle !== lockedView), 'the new view');
  await session.switchToWindow(next);
  await app.waitForPage();
  await app.waitForPath('/unlock');
});
