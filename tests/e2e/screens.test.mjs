// The setup and unlock screens in the real program: creating a vault, unlocking it, locking
// it, and the theme that the unlock screen switches and the page keeps across restarts.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { after, before, describe, test } from 'node:test';

import { INVOKE, launchApp, makeHome, startDisplay, vaultPath, waitFor } from './harness.mjs';
import { Keys } from './webdriver.mjs';

const PASSWORD = 'Lockwren-Journey-2024!';
const EMPTY_DOCUMENT = '{"entries":[],"servers":[],"passwordGroups":[],"serverGroups":[]}';

let display;
before(async () => {
  display = await startDisplay();
});
after(() => display.stop());

// Runs one command through the program's own dispatch, outside the window.
function invokeCommand(home, name, args) {
  const out = execFileSync(INVOKE, [name, JSON.stringify(args)], {
    env: { ...process.env, HOME: home },
  });
  return JSON.parse(out.toString());
}

function pageTheme(app) {
  return app.session.execute(
    'return [document.documentElement.getAttribute("data-theme"), localStorage.getItem("theme")]',
  );
}

function computed(app, selector, property) {
  return app.session.execute(
    'return getComputedStyle(document.querySelector(arguments[0]))[arguments[1]]',
    selector,
    property,
  );
}

// Waits for a colour that only holds once the 0.3 s fade of a theme switch is over.
async function waitForColour(app, selector, property, expected) {
  let last;
  const settled = async () => (last = await computed(app, selector, property)) === expected;
  await waitFor(settled, `${selector} ${property} ${expected}`).catch((error) => {
    error.message += ` (last ${last})`;
    throw error;
  });
}

function element(app, css) {
  return waitFor(() => app.session.find(css), css);
}

async function buttonNamed(app, css, name) {
  for (const button of await app.session.findAll(css)) {
    if ((await button.text()).trim() === name) return button;
  }
  throw new Error(`no button ${name}`);
}

// The text in the page, whether or not an entering transition has finished drawing it.
function texts(app, css) {
  return app.session.execute(
    'return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent.trim())',
    css,
  );
}

function derivations(app) {
  return (app.log().match(/derive_key called/g) ?? []).length;
}

async function unlockScreenIsFresh(app) {
  await element(app, '.unlock-card');
  assert.equal(await (await app.session.find('.unlock-form input')).property('value'), '');
  assert.deepEqual(await app.session.findAll('.error-alert'), []);
}

describe('setup and unlock screens', () => {
  test('first start: create a vault, restart, a wrong then the right password, lock', async () => {
    const home = makeHome();
    let app = await launchApp({ display, home });
    await app.waitForPath('/');
    assert.deepEqual(await pageTheme(app), ['light', 'light']);
    await element(app, '.setup-card');
    assert.deepEqual(await texts(app, '.setup-card .logo-section > *'), ['🔐', 'Lockwren', '智能密码管理器']);

    // The rules hold in the shipped bundle: nothing typed, nothing created.
    await (await app.session.find('.setup-button')).click();
    await waitFor(async () => (await texts(app, '.el-form-item__error')).length === 2, 'two field messages');
    assert.deepEqual(await texts(app, '.el-form-item__error'), ['请输入主密码', '请确认密码']);
    assert.equal(fs.existsSync(vaultPath(home)), false);

    const [password, confirmation] = await app.session.findAll('.setup-form input');
    await password.sendKeys(PASSWORD);
    assert.equal(await (await app.session.find('.strength-text')).text(), '强');
    // Enter does not start the creation: the button is not busy, and only its click derives a key.
    await confirmation.sendKeys(PASSWORD + Keys.ENTER);
    assert.deepEqual(await app.session.findAll('.setup-button.is-loading'), []);
    await (await app.session.find('.setup-button')).click();
    await app.waitForPath('/vault');
    assert.equal(derivations(app), 1);
    await element(app, '.navbar-tabs .tab-passwords.el-button--primary');
    assert.equal(fs.existsSync(vaultPath(home)), true);

    // The file is a vault that the real commands open with the chosen password.
    const envelopeText = fs.readFileSync(vaultPath(home), 'utf8');
    const envelope = JSON.parse(envelopeText);
    assert.deepEqual(Object.keys(envelope), ['salt', 'encryptedData']);
    assert.equal(envelope.salt.length, 22);
    const [key, salt] = invokeCommand(home, 'derive_key', { password: PASSWORD, salt: envelope.salt });
    assert.equal(salt, envelope.salt);
    assert.equal(invokeCommand(home, 'decrypt_data', { encryptedData: envelope.encryptedData, key }), EMPTY_DOCUMENT);

    await app.quit();
    app = await launchApp({ display, home });
    await app.waitForPath('/unlock');
    await unlockScreenIsFresh(app);
    assert.deepEqual(await texts(app, '.unlock-card .logo-section > *'), ['🔐', 'Lockwren', '输入主密码解锁']);

    const field = await app.session.find('.unlock-form input');
    await field.sendKeys('not the password');
    await (await app.session.find('.unlock-button')).click();
    await waitFor(async () => (await texts(app, '.error-alert')).join() === '密码错误，请重试', 'the alert');
    assert.equal(await field.property('value'), '');
    assert.equal(await app.session.execute('return location.pathname'), '/unlock');

    // One press of Enter is one attempt, though it also submits the form.
    const before = derivations(app);
    await field.sendKeys(PASSWORD + Keys.ENTER);
    await app.waitForPath('/vault');
    assert.equal(derivations(app) - before, 1);
    await element(app, '.navbar-tabs .tab-passwords.el-button--primary');

    await buttonNamed(app, '.navbar button', '退出登录');
    await app.lock('.navbar .lock-button');
    await unlockScreenIsFresh(app);
    assert.deepEqual(await app.policyViolations(), []);
    await app.quit();
  });

  test('the theme button switches the whole page and the choice survives a restart', async () => {
    const home = makeHome();
    let app = await launchApp({ display, home });
    await app.waitForPath('/');
    // A vault written through the bridge, so that the unlock screen comes up.
    const [key, salt] = (await app.invoke('derive_key', { password: PASSWORD, salt: null })).value;
    const encryptedData = (await app.invoke('encrypt_data', { data: EMPTY_DOCUMENT, key })).value;
    assert.equal((await app.invoke('save_vault', { data: JSON.stringify({ salt, encryptedData }) })).ok, true);
    await app.quit();

    app = await launchApp({ display, home });
    await app.waitForPath('/unlock');
    const toggle = await element(app, '.unlock-container .theme-toggle');
    assert.equal(await toggle.text(), '暗色模式');
    await waitForColour(app, 'body', 'backgroundColor', 'rgb(245, 247, 250)');
    await waitForColour(app, '.unlock-card', 'backgroundColor', 'rgb(255, 255, 255)');

    await toggle.click();
    assert.deepEqual(await pageTheme(app), ['dark', 'dark']);
    assert.equal(await toggle.text(), '亮色模式');
    await waitForColour(app, 'body', 'backgroundColor', 'rgb(26, 26, 46)');
    await waitForColour(app, 'body', 'color', 'rgb(249, 250, 251)');
    await waitForColour(app, '.unlock-card', 'backgroundColor', 'rgb(31, 41, 55)');
    await waitForColour(app, '.logo-subtitle', 'color', 'rgb(156, 163, 175)');
    await app.quit();

    // A stored dark theme is in place as soon as the page has loaded.
    app = await launchApp({ display, home });
    assert.deepEqual(await pageTheme(app), ['dark', 'dark']);
    await app.waitForPath('/unlock');
    const again = await element(app, '.theme-toggle');
    assert.equal(await again.text(), '亮色模式');
    await again.click();
    assert.deepEqual(await pageTheme(app), ['light', 'light']);
    await waitForColour(app, 'body', 'backgroundColor', 'rgb(245, 247, 250)');
    assert.deepEqual(await app.policyViolations(), []);
    await app.quit();
  });
});
