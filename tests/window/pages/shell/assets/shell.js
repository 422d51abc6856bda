// Drives the probe build of the program: event order, every menu item, the asset scheme, the
// URL opener, navigation away from the page, and Quit while a long command runs. Results go
// to the debug log, where the test reads them.
import { connect } from './client.js';

const gl = connect();
const log = (message) => gl.invoke('debug_log', { message });
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const MENU_NAMES = [
  'settings', 'manage_account', 'import_photos', 'start_over', 'platform:copy', 'platform:paste',
  'platform:cut', 'platform:select_all', 'camera_presets', 'film_presets', 'lens_presets',
  'film_types', 'film_formats', 'camera_sizes', 'erase_metadata', 'meta_rename',
  'lightroom_plugin', 'about', 'documentation', 'diagnostics',
];

function loadImage(url) {
  return new Promise((resolve) => {
    const image = new Image();
    image.onload = () => resolve('loaded ' + image.naturalWidth + 'x' + image.naturalHeight);
    image.onerror = () => resolve('refused');
    image.src = url;
  });
}

async function eventOrder() {
  const order = [];
  const stop = gl.listen('probe-event', (payload) => order.push('event ' + payload));
  order.push('answer ' + (await gl.invoke('probe_emit', { tag: 'sync' })));
  order.push('answer ' + (await gl.invoke('probe_emit_async', { tag: 'async' })));
  stop();
  await gl.invoke('probe_emit', { tag: 'after unlisten' });
  await pause(100);
  await log('order=' + order.join(', '));
}

async function menuItems() {
  const payloads = [];
  const stop = gl.listen('menu-action', (payload) => payloads.push(JSON.stringify(payload)));
  for (const name of MENU_NAMES) {
    if (!(await gl.invoke('probe_activate_menu', { name }))) payloads.push('missing ' + name);
  }
  // Sixteen items send an event; wait for them, then a little longer for any stray one.
  for (let i = 0; i < 200 && payloads.length < 16; i++) await pause(50);
  await pause(300);
  stop();
  await log('menu=' + payloads.join(' '));
}

async function assets() {
  const dir = await gl.invoke('probe_fixture_dir', {});
  await log('jpeg=' + (await loadImage(gl.assetUrl(dir + '/Roll 1/frame é.JPG'))));
  await log('text=' + (await loadImage(gl.assetUrl(dir + '/Roll 1/frame.txt'))));
  await log('asset url=' + gl.assetUrl('/a b/é.jpg'));
}

async function opener() {
  try {
    await gl.shell('open_url', { url: 'file:///etc/passwd' });
    await log('opener=opened');
  } catch (error) {
    await log('opener=' + error);
  }
}

async function answerNextDialog(response, paths = []) {
  await gl.invoke('probe_answer_dialog', { paths, response, delayMs: 300 });
}

async function dialogs() {
  const dir = await gl.invoke('probe_fixture_dir', {});
  await answerNextDialog('accept', [dir + '/Roll 1/frame é.JPG']);
  const opened = await gl.shell('dialog_open', {
    title: 'Pick scans', multiple: true, defaultPath: dir + '/Roll 1',
    filters: [{ name: 'Images', extensions: ['jpg', 'png'] }],
  });
  await log('open answer=' + JSON.stringify(opened));
  await answerNextDialog('cancel');
  const saved = await gl.shell('dialog_save', {
    title: 'Create GrainLedger Backup', defaultPath: 'GrainLedger-Backup.glbackup',
  });
  await log('save answer=' + JSON.stringify(saved));
  await answerNextDialog('yes');
  const asked = await gl.shell('dialog_ask', {
    message: 'Remove lens assignments from all 3 frames?', title: 'Clear All Assignments',
    kind: 'warning',
  });
  await log('ask answer=' + JSON.stringify(asked));
  await answerNextDialog('ok');
  const confirmed = window.confirm('Start over?');
  await log('confirm answer=' + JSON.stringify(confirmed));
  try {
    await gl.shell('dialog_open', { title: 42 });
  } catch (error) {
    await log('bad dialog=' + error);
  }
}

async function navigation() {
  const dir = await gl.invoke('probe_fixture_dir', {});
  location.href = 'file://' + dir + '/Roll%201/frame%20%C3%A9.JPG';
  await pause(500);
  await log('still on=' + location.href);
}

(async () => {
  await gl.invoke('enable_debug_logging', {});
  await eventOrder();
  await menuItems();
  await assets();
  await opener();
  await dialogs();
  await navigation();
  gl.invoke('probe_wait', { seconds: 120 }).then(() => log('wait ended'));
  await log('waiting');
  await pause(200);
  await gl.invoke('probe_activate_menu', { name: 'platform:quit' });
})();
