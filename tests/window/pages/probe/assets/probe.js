// Drives the bridge of the real program and writes what it saw into the debug log, where the
// test reads it.
import { connect } from './client.js';

const gl = connect();
const log = (message) => gl.invoke('debug_log', { message });

(async () => {
  await gl.invoke('enable_debug_logging', {});
  gl.listen('menu-action', (payload) => log('menu=' + JSON.stringify(payload)));
  gl.listen('probe-event', (payload) => log('event=' + JSON.stringify(payload)));
  try {
    await log('version=' + (await gl.invoke('get_app_version', {})));
  } catch (error) {
    await log('version failed=' + error);
  }
  try {
    await gl.invoke('x', {});
    await log('unknown answered');
  } catch (error) {
    await log('unknown=' + error);
  }
  await log('inline script ran=' + Boolean(window.inlineScriptRan));
  await gl.shell('set_title', { title: 'GrainLedger Probe' });
  await log('ready');
})();
