// The SDK server's figures, against a running t740lmx (see sdk.sh): the
// controller data reply (median of 100), the time from a client's colour
// update to the keyboard holding it, and the program's CPU while a client
// sends 60 frames a second.
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const { Client } = require('openrgb-sdk');

const port = Number(process.env.SDK_PORT);
const pid = Number(process.env.PROGRAM_PID);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const now = () => Number(process.hrtime.bigint()) / 1e6;
const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];

// The simulated keyboard's colour page `page`, as bytes.
function colourPage(page) {
  const dump = execFileSync(process.env.T740SIM, ['dump']).toString().split('\n');
  const at = dump.findIndex((l) => l.startsWith(`[colors ${page}]`));
  const bytes = [];
  for (let i = at + 1; i < dump.length && /^[0-9a-f]{4}:/.test(dump[i]); ++i)
    for (const b of dump[i].slice(5).trim().split(/\s+/)) bytes.push(parseInt(b, 16));
  return bytes;
}

function cpuTicks() {
  const f = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return Number(f[11]) + Number(f[12]); // utime + stime
}

(async () => {
  const c = new Client('figures', port, '127.0.0.1');
  await c.connect();
  const d = await c.getControllerData(0);

  const replies = [];
  for (let i = 0; i < 100; ++i) {
    const t = now();
    await c.getControllerData(0);
    replies.push(now() - t);
  }
  console.log(`controller data reply: median ${median(replies).toFixed(2)} ms of 100 ` +
              `(min ${Math.min(...replies).toFixed(2)}, max ${Math.max(...replies).toFixed(2)})`);

  const a = d.leds.find((l) => l.name === 'Key: A').value;
  const latencies = [];
  for (let trial = 0; trial < 10; ++trial) {
    await sleep(1200); // the writes before are done; a fresh interval
    const colour = { red: 10 + trial, green: 200 - trial, blue: 77 };
    const t = now();
    c.updateLeds(0, d.leds.map(() => colour));
    for (;;) {
      const page = colourPage(0);
      if (page[a * 3] === colour.red && page[a * 3 + 1] === colour.green && page[a * 3 + 2] === colour.blue) break;
      await sleep(5);
    }
    latencies.push(now() - t);
  }
  console.log(`update to keyboard: median ${median(latencies).toFixed(0)} ms of 10 ` +
              `(min ${Math.min(...latencies).toFixed(0)}, max ${Math.max(...latencies).toFixed(0)})`);

  const seconds = Number(process.env.FRAME_SECONDS || 30);
  const hz = Number(process.env.CLK_TCK || 100);
  const ticks0 = cpuTicks();
  const t0 = now();
  for (let frame = 0; now() - t0 < seconds * 1000; ++frame) {
    c.updateLeds(0, d.leds.map((_, i) => ({ red: (frame + i) & 255, green: frame & 255, blue: i & 255 })));
    await sleep(Math.max(0, t0 + (frame + 1) * 1000 / 60 - now()));
  }
  const elapsed = (now() - t0) / 1000;
  const cpu = (cpuTicks() - ticks0) / hz / elapsed * 100;
  console.log(`60 frames a second for ${elapsed.toFixed(1)} s: t740lmx used ${cpu.toFixed(2)} % of a core`);
  c.disconnect();
  process.exit(0);
})().catch((e) => { console.error(e); process.exit(1); });
