// Declared members whose definitions are not written yet. Both modules include this list, so each line goes once,
// when its definition lands.

