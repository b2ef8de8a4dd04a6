// A cross-site frame in a renderer of its own: the main frame lives in
// another process, so both calls go out through this frame, the synchronous
// one through this frame's own prompt, with this frame's URL as its origin.
executeInPelk('hello from the cross-site child');
executeInPelk('child sync answer', executeInPelkSync('who answers?', 1.5));
