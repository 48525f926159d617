// A shared library made of nothing but the inference wrapper: what it exports is what a deliverable
// exports of the wrapper.
