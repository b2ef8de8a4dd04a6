// The main frame's page: both bridge functions, as a page would use them.
executeInPelk('hello from the main frame', 7, 2.5, true, null, {}, [1, 2]);

// The host answers with what it decoded, so the page can see what arrived.
var answer = executeInPelkSync('ab', 7, 3000000000, 'caf\u00e9', false);
executeInPelk('sync answer', answer);

// A call too large for the dialog's message (Chromium cuts it to 10,240
// units) carries its record as the prompt's default text instead and
// reaches the host whole: here about 43 KiB.
var report = executeInPelkSync('report', 'line of a long report\n'.repeat(2000));
executeInPelk('large sync answer of', report.length, 'characters');

var counter = 41;

// What a page finds besides the bridge: its location, the console, timers.
console.log('main page at', location.pathname, 'of', location.origin);
setTimeout(function () {
  window.executeInPelk('from a timer', counter);
}, 50);
