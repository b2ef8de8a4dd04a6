// The main frame's page: both bridge functions, as a page would use them.
executeInPelk('hello from the main frame', 7, 2.5, true, null, {}, [1, 2]);

// The host answers with what it decoded, so the page can see what arrived.
var answer = executeInPelkSync('ab', 7, 3000000000, 'caf\u00e9', false);
executeInPelk('sync answer', answer);

var counter = 41;

// What a page finds besides the bridge: its location, the console, timers.
console.log('main page at', location.pathname, 'of', location.origin);
setTimeout(function () {
  window.executeInPelk('from a timer', counter);
}, 50);
