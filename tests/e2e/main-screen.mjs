// Steps on the setup, unlock and main screens for the record and group journeys.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { KIND_NAMES, RECORD_KINDS } from '../../ui/vault/recordKinds.js';
import { launchApp, sleep, waitFor } from './harness.mjs';
import { Element } from './webdriver.mjs';

export const MASTER = 'Journey-Master-1';

const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';

// The first element that matches the selector, is drawn, and (when given) has exactly this text.
const VISIBLE = `
  const [css, text] = arguments;
  for (const el of document.querySelectorAll(css)) {
    if (el.getClientRects().length === 0) continue;
    const style = getComputedStyle(el);
    if (style.visibility === 'hidden' || style.display === 'none') continue;
    if (text !== null && el.textContent.trim() !== text) continue;
    return el;
  }
  return null;`;

export async function visible(session, css, text = null) {
  let found;
  try {
    found = await waitFor(() => session.execute(VISIBLE, css, text), `a visible ${css}${text === null ? '' : ` "${text}"`}`);
  } catch (error) {
    error.message += ` (window: ${await keepScreenshot(session)}; shown: ${await shownOverlays(session)})`;
    throw error;
  }
  return new Element(session, found[ELEMENT_KEY]);
}

// What stands over the screen when a step fails: dialogs, boxes, menus and toasts on view.
async function shownOverlays(session) {
  try {
    return JSON.stringify(
      await session.execute(
        `return [...document.querySelectorAll('.el-dialog, .el-message-box, .el-dropdown-menu, .el-message, .el-overlay')]
           .filter((el) => el.getClientRects().length > 0)
           .map((el) => el.className + ': ' + el.textContent.trim().slice(0, 60));`,
      ),
    );
  } catch {
    return 'unknown';
  }
}

// Keeps what the window showed when a step failed, for the one who reads the failure. The
// web view's snapshot sometimes never answers, so it gets a few seconds at most.
async function keepScreenshot(session) {
  try {
    const file = path.join(os.tmpdir(), `lockwren-e2e-${Date.now()}.png`);
    const picture = await Promise.race([session.screenshot(), sleep(5000).then(() => null)]);
    if (picture === null) return 'no screenshot';
    fs.writeFileSync(file, Buffer.from(picture, 'base64'));
    return file;
  } catch {
    return 'no screenshot';
  }
}

export async function isVisible(session, css, text = null) {
  return (await session.execute(VISIBLE, css, text)) !== null;
}

export async function texts(session, css) {
  return session.execute(
    `return [...document.querySelectorAll(arguments[0])].map((el) => el.textContent.trim())`,
    css,
  );
}

export async function waitForTexts(session, css, expected) {
  await waitFor(
    async () => JSON.stringify(await texts(session, css)) === JSON.stringify(expected),
    `${css} to read ${JSON.stringify(expected)} (now ${JSON.stringify(await texts(session, css))})`,
  );
}

// Toasts sit over the middle of the top bar for three seconds; journeys take them away at once.
export async function dismissToasts(session) {
  await session.execute(`document.querySelectorAll('.el-message').forEach((el) => el.remove())`);
}

// The texts of the toasts on view, without their buttons' labels (the 已删除 toast has 撤销).
export async function toastTexts(session) {
  return session.execute(
    `return [...document.querySelectorAll('.el-message__content')].map((el) => {
       const copy = el.cloneNode(true);
       copy.querySelectorAll('button').forEach((button) => button.remove());
       return copy.textContent.trim();
     })`,
  );
}

// Waits for a toast with this text, then removes every toast so the next check starts clean.
export async function toast(session, text) {
  await waitFor(async () => (await toastTexts(session)).includes(text), `the toast "${text}"`);
  await dismissToasts(session);
}

export async function hover(session, element) {
  await session.cmd('POST', '/actions', {
    actions: [
      {
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [{ type: 'pointerMove', duration: 0, origin: element.ref, x: 0, y: 0 }],
      },
    ],
  });
}

// Replaces what an input holds, the way typing would: the old text is removed, the new one typed.
export async function typeInto(session, css, text) {
  const input = await visible(session, css);
  await session.execute(
    `const el = arguments[0]; el.value = ''; el.dispatchEvent(new Event('input', { bubbles: true }));`,
    input.ref,
  );
  if (text !== '') await input.sendKeys(text);
  return input;
}

// The clipboard's text. An owner that never answers a request would hold xclip forever, so each
// read has a bound and is asked again a few times.
export function clipboard(display) {
  for (let attempt = 1; ; attempt++) {
    try {
      return execFileSync('xclip', ['-o', '-selection', 'clipboard'], {
        env: { ...process.env, DISPLAY: display.name },
        timeout: 5000,
      }).toString();
    } catch (error) {
      if (error.code !== 'ETIMEDOUT' || attempt === 3) throw error;
    }
  }
}

// Through the setup screen: a new vault with the master password, then the main screen.
export async function createVault(app, password = MASTER) {
  await app.waitForPath('/');
  await typeInto(app.session, 'input[placeholder="输入强密码（8位以上）"]', password);
  await typeInto(app.session, 'input[placeholder="再次输入密码"]', password);
  await (await visible(app.session, '.setup-button')).click();
  await app.waitForPath('/vault');
  await visible(app.session, '.main-container');
  await dismissToasts(app.session);
}

export async function unlock(app, password = MASTER) {
  await app.waitForPath('/unlock');
  await typeInto(app.session, 'input[placeholder="输入主密码"]', password);
  await (await visible(app.session, '.unlock-button')).click();
  await app.waitForPath('/vault');
  await visible(app.session, '.main-container');
  await dismissToasts(app.session);
}

const running = new Set();

// Starts the program; quitAll ends whatever a journey left running, also when it failed.
export async function launch(display, home, env = {}) {
  const app = await launchApp({ display, home, env });
  running.add(app);
  return app;
}

// A program already ended (by the journey itself) is not ended twice.
export async function quitAll() {
  for (const app of running) {
    if (app.driver.exitCode === null && app.driver.signalCode === null) await app.quit();
  }
  running.clear();
}

// Ends the program and starts it again on the same home, unlocked.
export async function restart(app, display) {
  await app.quit();
  running.delete(app);
  const next = await launch(display, app.home);
  await unlock(next);
  return next;
}

// Shows the tab of a kind of record ('entry' or 'server').
export async function selectTab(session, kind) {
  const { tab, texts } = RECORD_KINDS[kind];
  await (await visible(session, `.tab-${tab.name}`)).click();
  await visible(session, '.add-button', texts.addButton);
}

// Opens the action menu of the card with this title (or server name) and picks an item.
export async function cardCommand(session, name, item) {
  // Entering the card puts the kit's menu in place of the plain button; then the pointer
  // rests on the menu's own trigger, which names the menu it opens.
  await hover(session, await cardButton(session, name, '.card-footer'));
  const trigger = await waitFor(async () => {
    const found = await session.execute(
      `for (const card of document.querySelectorAll('.password-card, .server-card')) {
         if (card.querySelector('.platform-name, .server-name').textContent.trim() === arguments[0])
           return card.querySelector('.el-dropdown .card-menu[aria-controls]');
       }
       return null;`,
      name,
    );
    return found && new Element(session, found[ELEMENT_KEY]);
  }, `the menu of ${name}`);
  const menuId = await trigger.attribute('aria-controls');
  await hover(session, trigger);
  const entry = await visible(session, `[id="${menuId}"] .el-dropdown-menu__item`, item);
  await clickWhenSettled(session, entry, item);
}

// Menus and lists zoom in: a click aimed while they still move can land beside the item, so
// the click waits until the item has kept its place for a moment.
async function clickWhenSettled(session, element, what) {
  let last = '';
  await waitFor(async () => {
    const rect = JSON.stringify(
      await session.execute('const r = arguments[0].getBoundingClientRect(); return [r.x, r.y, r.width, r.height];', element.ref),
    );
    const settled = rect === last;
    last = rect;
    return settled;
  }, `${what} to settle`, 20000, 150);
  await waitFor(() => element.click().then(() => true), `a click on ${what}`);
}

// A button inside the card with this title or server name.
export async function cardButton(session, name, css) {
  const button = await session.execute(
    `const [name, css] = arguments;
     for (const card of document.querySelectorAll('.password-card, .server-card')) {
       if (card.querySelector('.platform-name, .server-name').textContent.trim() === name) return card.querySelector(css);
     }
     return null;`,
    name,
    css,
  );
  assert.ok(button, `${css} on the card ${name}`);
  return new Element(session, button[ELEMENT_KEY]);
}

// The texts a card shows: its labels and values, row by row, and its tag and footer.
export async function card(session, name) {
  return session.execute(
    `const [name] = arguments;
     for (const card of document.querySelectorAll('.password-card, .server-card')) {
       if (card.querySelector('.platform-name, .server-name').textContent.trim() !== name) continue;
       const text = (css) => card.querySelector(css)?.textContent.trim() ?? null;
       return {
         icon: text('.platform-icon, .server-icon'),
         tag: text('.card-title .el-tag'),
         rows: [...card.querySelectorAll('.info-row')].map((row) =>
           [row.querySelector('.info-label').textContent.trim(), row.querySelector('.info-value').textContent.trim()]),
         footer: text('.card-footer'),
       };
     }
     return null;`,
    name,
  );
}

export async function cardNames(session) {
  return texts(session, '.platform-name, .server-name');
}

export async function confirmBox(session, expectedMessage, button = '确定') {
  await visible(session, '.el-message-box');
  assert.equal((await texts(session, '.el-message-box__title'))[0], '警告');
  assert.equal((await texts(session, '.el-message-box__message'))[0], expectedMessage);
  await (await visible(session, '.el-message-box__btns .el-button', button)).click();
  await waitClosed(session, '.el-message-box');
}

// Picks an option of the open editor's group select.
export async function chooseGroup(session, editorCss, label) {
  await (await visible(session, `${editorCss} .el-select__wrapper`)).click();
  const listId = await (await visible(session, `${editorCss} .el-select input`)).attribute('aria-controls');
  await clickWhenSettled(session, await visible(session, `[id="${listId}"] .el-select-dropdown__item`, label), label);
}

export async function clearGroup(session, editorCss) {
  await hover(session, await visible(session, `${editorCss} .el-select__wrapper`));
  await (await visible(session, `${editorCss} .el-select__clear`)).click();
}

// The editors' inputs by field name, by the editor's class: the kinds' fields with a
// placeholder, the password, and the notes.
export const EDITOR_INPUTS = Object.fromEntries(
  KIND_NAMES.map((name) => {
    const { editorClass, fields } = RECORD_KINDS[name];
    const inputs = {};
    for (const field of fields) {
      if (field.secret) inputs[field.name] = 'input[type="password"]';
      else if (field.placeholder) inputs[field.name] = `input[placeholder="${field.placeholder}"]`;
    }
    inputs.notes = 'textarea';
    return [`.${editorClass}`, inputs];
  }),
);

// Fills the open editor's fields in the order given: `group` picks an existing group, `newGroup`
// picks "+ 新建分组" and types the name, any other name types into that field.
export async function fillEditor(session, editorCss, fields) {
  for (const [name, value] of Object.entries(fields)) {
    if (name === 'group') {
      await chooseGroup(session, editorCss, value);
    } else if (name === 'newGroup') {
      await chooseGroup(session, editorCss, '+ 新建分组');
      await typeInto(session, `${editorCss} input[placeholder="输入分组名称"]`, value);
    } else {
      await typeInto(session, `${editorCss} ${EDITOR_INPUTS[editorCss][name]}`, value);
    }
  }
}

// Adds a record of a kind ('entry' or 'server') through the editor of its tab, shown, and waits
// for its toast and for the editor to close.
export async function addRecord(session, kind, fields) {
  const { editorClass, texts } = RECORD_KINDS[kind];
  const editor = `.${editorClass}`;
  const { addTitle: title, added } = texts;
  await (await visible(session, '.add-button', title)).click();
  await visible(session, `${editor} .el-dialog__title`, title);
  await fillEditor(session, editor, fields);
  await dialogButton(session, editor, '确定');
  await toast(session, added);
  await waitClosed(session, editor);
}

export async function dialogButton(session, dialogCss, text) {
  await (await visible(session, `${dialogCss} .el-dialog__footer .el-button`, text)).click();
}

// Waits until the dialog and its overlay have faded out, so clicks reach the screen again.
export async function waitClosed(session, dialogCss) {
  await waitFor(
    async () => !(await isVisible(session, dialogCss)) && !(await isVisible(session, '.el-overlay')),
    `${dialogCss} to close`,
  );
}

// Picks an item of the navigation bar's "更多" menu. The button's click is tried again while a
// closing box or toast still lies over it.
export async function menu(session, item) {
  const button = await visible(session, '.tools-button');
  await waitFor(() => button.click().then(() => true), 'a click on the tools button');
  await clickWhenSettled(session, await visible(session, '.el-dropdown-menu__item', item), item);
}

// Hands the file to the page's file input, as the system's file dialog would, and confirms the
// preview with this button (a file that is not UTF-8 asks for its encoding to be confirmed).
export async function importFile(app, file, expectedCount, button = '导入') {
  const input = await waitFor(
    () => app.session.execute('return document.querySelector("input.import-file")'),
    'the file input',
  );
  await app.session.cmd('POST', `/element/${Object.values(input)[0]}/value`, { text: file });
  await visible(app.session, '.import-dialog .import-count', `将导入 ${expectedCount} 条密码`);
  const preview = (await texts(app.session, '.import-dialog .import-preview'))[0];
  await dialogButton(app.session, '.import-dialog', button);
  await toast(app.session, `已导入 ${expectedCount} 条密码`);
  await waitClosed(app.session, '.import-dialog');
  return preview;
}

// Replaces the open vault's document with this one through the program's own commands,
// under the same master password and salt; the next unlock shows it.
export async function writeDocument(app, document, password = MASTER) {
  const call = async (name, args) => {
    const answer = await app.invoke(name, args);
    assert.ok(answer.ok, `${name}: ${answer.error}`);
    return answer.value;
  };
  const { salt } = JSON.parse(await call('load_vault'));
  const [key] = await call('derive_key', { password, salt });
  const encryptedData = await call('encrypt_data', { data: JSON.stringify(document), key });
  await call('save_vault', { data: JSON.stringify({ salt, encryptedData }) });
}

// The open vault's document as the file holds it, decrypted through the program's own commands.
export async function openDocument(app, password = MASTER) {
  const call = async (name, args) => {
    const answer = await app.invoke(name, args);
    assert.ok(answer.ok, `${name}: ${answer.error}`);
    return answer.value;
  };
  const { salt, encryptedData } = JSON.parse(await call('load_vault'));
  const [key] = await call('derive_key', { password, salt });
  return JSON.parse(await call('decrypt_data', { encryptedData, key }));
}

export function entryRecord(id, title, username, extra = {}) {
  return { title, username, password: `${id}-pw`, notes: '', id, createdAt: 1741305600000, updatedAt: 1741305600000, ...extra };
}

export function serverRecord(id, name, extra = {}) {
  return {
    name,
    ip: '10.0.0.1',
    domain: '',
    username: 'root',
    password: `${id}-pw`,
    notes: '',
    id,
    createdAt: 1741305600000,
    updatedAt: 1741305600000,
    ...extra,
  };
}

// Starts the deletion of the group listed under this name in the sidebar.
export async function deleteGroupRow(session, name) {
  const button = await session.execute(
    `for (const row of document.querySelectorAll('.group-item')) {
       if (row.querySelector('.group-name').textContent.trim() === arguments[0]) return row.querySelector('.delete-group');
     }
     return null;`,
    name,
  );
  assert.ok(button, `a group row ${name}`);
  await new Element(session, button[ELEMENT_KEY]).click();
}

// Selects the first run of `text` drawn in the page, as a drag of the mouse over it would.
export async function selectText(session, text) {
  await session.execute(
    `const [text] = arguments;
     const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
     while (walker.nextNode()) {
       const node = walker.currentNode;
       if (!node.data.includes(text)) continue;
       const range = document.createRange();
       range.setStart(node, node.data.indexOf(text));
       range.setEnd(node, node.data.indexOf(text) + text.length);
       getSelection().removeAllRanges();
       getSelection().addRange(range);
       return;
     }
     throw new Error('no such text');`,
    text,
  );
}
