// The SDK server driven by the openrgb-sdk client library against the
// simulated keyboard: what a client reads, and that what it sets reaches
// the keyboard (read back with t740ctl), in protocol layouts 5, 3 and 4.
'use strict';
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { Client } = require('openrgb-sdk');

const port = Number(process.env.SDK_PORT);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// t740ctl on the same keyboard's memory: its own simulated keyboard reads
// the state file the program's keeps.
function ctl(...args) {
  const env = { ...process.env, T740LMX_SIM: 'socket=off' };
  return JSON.parse(execFileSync(process.env.T740CTL,
    ['--simulate=' + process.env.SIM_STATE, '--json', ...args], { env }).toString());
}
const sim = (...args) => execFileSync(process.env.T740SIM, args).toString();

async function until(what, check, ms = 15000) {
  const end = Date.now() + ms;
  let last;
  for (;;) {
    try {
      if (await check()) return;
    } catch (e) { last = e; }
    if (Date.now() > end) assert.fail(`timed out waiting for ${what}${last ? ': ' + last.message : ''}`);
    await sleep(150);
  }
}

const hex = (c) => [c.red, c.green, c.blue].map((v) => v.toString(16).padStart(2, '0')).join('');

// The keyboard's colour page holds `colors`, LED by LED.
function pageHolds(device, colors) {
  const page = new Map(ctl('keycolors').keys.map((k) => [k.position, k.color]));
  return device.leds.every((led, i) => page.get(led.value) === hex(colors[i]));
}

async function connect(force) {
  const c = new Client('t740 test', port, '127.0.0.1', force ? { forceProtocolVersion: force } : {});
  await c.connect();
  return c;
}

async function scenario(force) {
  const c = await connect(force);
  const v = force || 5;
  assert.equal(c.protocolVersion, v);
  assert.equal(await c.getControllerCount(), 1);

  const d = await c.getControllerData(0);
  assert.equal(d.type, 5, 'a keyboard');
  assert.equal(d.version, '1.05');
  assert.equal(d.zones.length, 1);
  const zone = d.zones[0];
  assert.equal(zone.type, 2, 'a matrix zone');
  assert.equal(zone.ledsCount, d.leds.length);
  assert.equal(d.colors.length, d.leds.length);
  const keys = zone.matrix.keys;
  assert.equal(keys.length, zone.matrix.height);
  const where = (name) => {
    const led = d.leds.findIndex((l) => l.name === name);
    assert.ok(led >= 0, `${name} is an LED`);
    for (let r = 0; r < keys.length; ++r) {
      const col = keys[r].indexOf(led);
      if (col >= 0) return [r, col];
    }
    assert.fail(`${name} is not in the matrix`);
  };
  const [qr, qc] = where('Key: Q');
  assert.deepEqual(where('Key: A'), [qr + 1, qc], '"Key: A" under "Key: Q"');
  for (const name of ['Key: Escape', 'Key: Number Pad 0', 'Key: G1', 'Key: G5', 'Key: Right Fn', 'Key: Space'])
    where(name);
  assert.ok(keys.flat().includes(undefined), 'cells without a key');

  const mode = (name) => {
    const m = d.modes.find((x) => x.name === name);
    assert.ok(m, `mode ${name}`);
    return m;
  };
  const wave = mode('Wave');
  for (const flag of ['speed', 'directionLR', 'brightness', 'modeSpecificColor', 'randomColor', 'automaticSave'])
    assert.ok(wave.flagList.includes(flag), `Wave has ${flag}`);
  assert.equal(wave.speedMax, 5);
  if (v >= 3) assert.equal(wave.brightnessMax, 5);
  else assert.equal(wave.brightnessMax, undefined);
  assert.deepEqual(mode('Spectrum Cycle').flagList, ['speed', 'brightness', 'automaticSave']);
  assert.ok(mode('Direct').flagList.includes('perLedColor'));

  // The three LED updates, each on the keyboard's colour page.
  const colors = d.leds.map((_, i) => ({ red: (i * 7 + v) & 255, green: 100 + v, blue: i & 255 }));
  c.updateLeds(0, colors);
  await until('updateLeds on the keyboard', () => pageHolds(d, colors));
  const zoneColors = colors.map((x) => ({ red: x.blue, green: x.red, blue: 50 + v }));
  c.updateZoneLeds(0, 0, zoneColors);
  await until('updateZoneLeds on the keyboard', () => pageHolds(d, zoneColors));
  const a = d.leds.findIndex((l) => l.name === 'Key: A');
  const single = zoneColors.slice();
  single[a] = { red: 1, green: 2, blue: 3 + v };
  c.updateSingleLed(0, a, single[a]);
  await until('updateSingleLed on the keyboard', () => pageHolds(d, single));
  const read = await c.getControllerData(0);
  assert.deepEqual(read.colors[a], single[a], 'the controller data holds the colours');

  // Modes: the lighting block.
  await c.updateMode(0, { name: 'Static', colors: [{ red: 0x12, green: 0x34, blue: 0x50 + v }] });
  await until('updateMode on the keyboard', () => {
    const l = ctl('lighting', 'show');
    return l.mode === 6 && l.color === '1234' + (0x50 + v).toString(16) && !l.multicolor;
  });
  await c.saveMode(0, { name: 'Wave', speed: 2, brightness: 3 });
  await until('saveMode on the keyboard', () => {
    const l = ctl('lighting', 'show');
    return l.mode === 1 && l.speed === 2 && (v < 3 || l.brightness === 3);
  });
  c.setCustomMode(0);
  await until('setCustomMode on the keyboard', () => ctl('lighting', 'show').mode === 20);
  await until('the active mode', async () => {
    const now = await c.getControllerData(0);
    return now.modes[now.activeMode].name === 'Direct';
  });

  // Profiles: the keyboard's three.
  assert.deepEqual(await c.getProfileList(), ['Profile 1', 'Profile 2', 'Profile 3']);
  c.loadProfile('Profile 2');
  await until('profile 2 on the keyboard', () => ctl('profile').currentProfile === 2);
  c.loadProfile('Profile 1');
  await until('profile 1 on the keyboard', () => ctl('profile').currentProfile === 1);
  c.disconnect();
}

// 200 frames within a second reach the keyboard as at most the allowed
// writes (2 a second), the last frame's colours winning.
async function coalescing() {
  const c = await connect();
  const d = await c.getControllerData(0);
  await sleep(1500); // anything before is written
  sim('log', 'clear');
  let last;
  const start = Date.now();
  for (let frame = 0; frame < 200; ++frame) {
    last = d.leds.map((_, i) => ({ red: frame, green: i & 255, blue: 200 - frame }));
    c.updateLeds(0, last);
    await sleep(Math.max(0, start + (frame + 1) * 4.5 - Date.now()));
  }
  assert.ok(Date.now() - start < 1000, 'the frames were sent within a second');
  await until('the last frame on the keyboard', () => pageHolds(d, last));
  await sleep(1200); // a write after it would show now
  const writes = sim('log').split('\n').filter((l) => / received .*CMD_WRITE_KEYCOLORS/.test(l));
  assert.equal(writes.length % 8, 0, 'whole pages');
  const pages = writes.length / 8; // a page is 8 writes of 18 keys
  console.log(`200 frames in ${Date.now() - start} ms: ${pages} page writes`);
  assert.ok(pages >= 1 && pages <= 2, `${pages} page writes`);
  c.disconnect();
}

(async () => {
  await until('the keyboard listed', async () => {
    const c = await connect();
    const n = await c.getControllerCount();
    c.disconnect();
    return n === 1;
  });
  for (const force of [undefined, 3, 4]) {
    await scenario(force);
    console.log(`protocol ${force || 5}: passed`);
  }
  await coalescing();
  console.log('coalescing: passed');
  process.exit(0);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
