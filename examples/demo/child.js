// A child frame's page: its calls reach the host through the main frame.
executeInPelk('hello from the child frame');
executeInPelk('child sync answer', executeInPelkSync(1.5, -1));
