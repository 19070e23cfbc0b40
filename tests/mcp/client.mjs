// Drives an MCP server of Deskhand with the official TypeScript SDK client over stdio:
//   node client.mjs --journal JOURNAL -- deskhand-sim --mcp DESKTOP JOURNAL   (simulated desktop)
//   node client.mjs --app APP_ID -- deskhand-mcp                             (a real desktop)
// With --version VERSION it also checks the version the server reports.
// Lists the tools, checks every schema, calls reading and acting tools, and exits non-zero
// with a message on the first failed check.
import { readFileSync } from 'node:fs';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { McpError } from '@modelcontextprotocol/sdk/types.js';
import Ajv from 'ajv';

const split = process.argv.indexOf('--');
const options = Object.fromEntries(
  process.argv.slice(2, split).reduce((pairs, word, i, all) =>
    (i % 2 === 0 ? [...pairs, [word.replace(/^--/, ''), all[i + 1]]] : pairs), []));
const [command, ...args] = process.argv.slice(split + 1);

function check(condition, message) {
  if (!condition) throw new Error(message);
}

const expectedTools = [
  'check_permissions', 'request_permission', 'list_apps', 'frontmost_pid', 'front_window',
  'element_at', 'element_at_in_app', 'focused_element', 'list_elements', 'find_elements',
  'menu_path', 'press_menu', 'mouse', 'type_text', 'key', 'open_app', 'app_window', 'press',
  'wait_for',
  'screenshot',
];
// Tools whose result is an image and a text, with no structured content to describe.
const pictures = ['screenshot'];
const acting = ['press_menu', 'mouse', 'type_text', 'key', 'press'];

function checkTools(tools) {
  const names = tools.map((tool) => tool.name);
  check(JSON.stringify(names) === JSON.stringify(expectedTools), `tools: ${names}`);
  const ajv = new Ajv({ strict: true, allowUnionTypes: true, allErrors: true });
  for (const tool of tools) {
    check(tool.description.length > 0, `${tool.name}: no description`);
    check(pictures.includes(tool.name) === (tool.outputSchema === undefined),
          `${tool.name}: output schema ${JSON.stringify(tool.outputSchema)}`);
    for (const schema of [tool.inputSchema, tool.outputSchema ?? { type: 'object' }]) {
      check(schema.type === 'object', `${tool.name}: schema is not an object schema`);
      ajv.compile(schema);  // throws on a schema that is not valid JSON Schema
    }
    const hints = tool.annotations;
    check(hints.readOnlyHint === !acting.concat(['request_permission', 'open_app'])
      .includes(tool.name), `${tool.name}: readOnlyHint ${hints.readOnlyHint}`);
    if (acting.includes(tool.name)) check(hints.destructiveHint, `${tool.name}: not destructive`);
  }
}

// A successful call: its text is the same JSON as its structured content.
async function call(client, name, args) {
  const result = await client.callTool({ name, arguments: args });
  check(!result.isError, `${name}: ${JSON.stringify(result)}`);
  check(result.content[0].type === 'text', `${name}: no text`);
  check(JSON.stringify(JSON.parse(result.content[0].text)) ===
        JSON.stringify(result.structuredContent), `${name}: text and structure differ`);
  check(result.structuredContent.ok === true, `${name}: not ok`);
  return result.structuredContent;
}

// Width and height from a PNG's header or a JPEG's start-of-frame segment; null for anything else.
function pictureSize(bytes) {
  const png = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  if (png.every((b, i) => bytes[i] === b)) {
    return { mime: 'image/png', w: bytes.readUInt32BE(16), h: bytes.readUInt32BE(20) };
  }
  if (bytes[0] !== 0xff || bytes[1] !== 0xd8) return null;
  for (let at = 2; at + 9 < bytes.length && bytes[at] === 0xff;) {
    const marker = bytes[at + 1];
    // Start of frame: baseline, extended or progressive.
    if (marker >= 0xc0 && marker <= 0xc2) {
      return { mime: 'image/jpeg', w: bytes.readUInt16BE(at + 7), h: bytes.readUInt16BE(at + 5) };
    }
    at += 2 + bytes.readUInt16BE(at + 2);
  }
  return null;
}

// A screenshot: an image that decodes to the size the text gives, small enough for every client.
async function screenshot(client, args) {
  const result = await client.callTool({ name: 'screenshot', arguments: args });
  check(!result.isError, `screenshot: ${JSON.stringify(result)}`);
  check(result.structuredContent === undefined, 'screenshot: structured content');
  check(JSON.stringify(result).length < 1000000, 'screenshot: result of 1 MB or more');
  const [image, text] = result.content;
  check(image.type === 'image' && text.type === 'text', `screenshot: ${result.content.length} items`);
  const reply = JSON.parse(text.text);
  const size = pictureSize(Buffer.from(image.data, 'base64'));
  check(size && size.mime === image.mimeType, `screenshot: not a ${image.mimeType}`);
  check(size.w === reply.w && size.h === reply.h && size.w <= 2000 && size.h <= 2000,
        `screenshot: ${size.w} x ${size.h} against ${JSON.stringify(reply)}`);
  return reply;
}

async function checkFailures(client) {
  const failed = await client.callTool({ name: 'key', arguments: { keys: 'hyper+q' } });
  check(failed.isError === true && failed.content[0].text === '不认识的键：hyper',
        `failing key: ${JSON.stringify(failed)}`);
  let error;
  try {
    await client.callTool({ name: 'verify_owner', arguments: {} });
  } catch (e) {
    error = e;
  }
  check(error instanceof McpError && error.code === -32602, `unknown tool: ${error}`);
}

async function simulated(client) {
  const listed = await call(client, 'list_elements', {});
  check(listed.els.some((el) => el.label === 'Save'), `elements: ${JSON.stringify(listed)}`);
  await call(client, 'key', { keys: 'cmd+s', pid: listed.app.pid });
  const journal = readFileSync(options.journal, 'utf8').trim().split('\n').map(JSON.parse);
  const keys = journal.filter((entry) => entry.op === 'key' && entry.pid === listed.app.pid);
  check(keys.length === 2 && keys[0].down && !keys[1].down && keys[0].code === 1,
        `journal: ${JSON.stringify(journal)}`);
  await checkWait(client);
  await checkScreenshot(client);
}

// The desktop's "Export" button appears 700 virtual ms in, when the application changes: the
// wait sleeps until then and answers.
async function checkWait(client) {
  const waited = await call(client, 'wait_for', { text: 'export', ms: 3000 });
  check(waited.els.length === 1 && waited.els[0].label === 'Export' && waited.title === 'Report',
        `wait_for: ${JSON.stringify(waited)}`);
  const journal = readFileSync(options.journal, 'utf8').trim().split('\n').map(JSON.parse);
  const slept = journal.filter((entry) => entry.op === 'sleep').at(-1);
  check(slept.t + slept.ms === 700 && waited.ms === slept.ms,
        `wait_for ${waited.ms} ms, journal: ${JSON.stringify(journal)}`);
  const gone = await client.callTool({
    name: 'wait_for', arguments: { text: 'save', gone: true, ms: 300 } });
  check(gone.isError === true && gone.content[0].text === '等了 300 毫秒，没等到「save」消失',
        `wait_for gone: ${JSON.stringify(gone)}`);
}

// The marks number what list_elements lists, in its order.
async function checkScreenshot(client) {
  const listed = await call(client, 'list_elements', {});
  const shot = await screenshot(client, { marks: true, fmt: 'png' });
  check(shot.els.length === listed.els.length &&
        shot.els.every((el, i) => el.n === i + 1 && el.label === listed.els[i].label),
        `screenshot marks: ${JSON.stringify(shot.els)}`);
  await screenshot(client, { screen: true });
}

async function live(client) {
  const { apps } = await call(client, 'list_apps', {});
  const app = apps.find((a) => a.id === options.app);
  check(app, `${options.app} is not running: ${JSON.stringify(apps)}`);
  const listed = await call(client, 'list_elements', { pid: app.pid });
  check(listed.els.length > 0 && listed.app.pid === app.pid,
        `elements: ${JSON.stringify(listed)}`);
  const el = listed.els[0];
  await call(client, 'mouse', { kind: 'move', x: el.x + el.w / 2, y: el.y + el.h / 2 });
  const window = await call(client, 'app_window', { pid: app.pid });
  check(window.win.w > 0 && window.win.h > 0, `window: ${JSON.stringify(window)}`);
  const shot = await screenshot(client, { pid: app.pid, marks: true });
  check(shot.els.length > 0 && shot.app.pid === app.pid, `screenshot: ${JSON.stringify(shot)}`);
  await screenshot(client, { screen: true, fmt: 'png' });
  await checkProgressAndCancel(client, app.pid);
}

// On a real desktop a wait takes real time: progress comes about once a second while it runs,
// and a cancelled wait ends early with no answer, the next call answered as usual.
async function checkProgressAndCancel(client, pid) {
  const reported = [];
  const awaited = { name: 'wait_for', arguments: { pid, text: 'no such control anywhere', ms: 3500 } };
  const slow = await client.callTool(awaited, undefined, {
    onprogress: (p) => reported.push(p.progress), timeout: 20000 });
  check(slow.isError === true && reported.length >= 2 && reported[0] === 1,
        `progress during a wait: ${JSON.stringify(reported)}, result ${JSON.stringify(slow)}`);

  const abort = new AbortController();
  const started = Date.now();
  setTimeout(() => abort.abort('enough'), 1200);
  let cancelled = false;
  try {
    await client.callTool({ ...awaited, arguments: { ...awaited.arguments, ms: 20000 } }, undefined,
                          { signal: abort.signal, timeout: 30000 });
  } catch {
    cancelled = true;
  }
  check(cancelled, 'a cancelled wait_for still answered');
  const after = await call(client, 'frontmost_pid', {});
  const took = Date.now() - started;
  check(typeof after.pid === 'number' && took < 8000,
        `after a cancelled wait: ${JSON.stringify(after)} in ${took} ms`);
}

const transport = new StdioClientTransport({ command, args, env: process.env, stderr: 'inherit' });
const client = new Client({ name: 'deskhand-ci', version: '1.0.0' });
try {
  await client.connect(transport);
  const server = client.getServerVersion();
  check(server.name === 'deskhand', `server name ${server.name}`);
  if (options.version) check(server.version === options.version, `version ${server.version}`);
  const { tools } = await client.listTools();
  checkTools(tools);
  await checkFailures(client);
  await (options.journal ? simulated(client) : live(client));
  console.log(`MCP client: ${tools.length} tools listed and called through ${command}`);
} finally {
  await client.close();
}
