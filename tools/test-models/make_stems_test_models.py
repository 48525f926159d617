#!/usr/bin/python3
"""Writes the stand-in separation models that the stem separation engine's tests run.

Run from the repository root with Debian's python3-onnx (onnx 1.12), not another Python:

    /usr/bin/python3 tools/test-models/make_stems_test_models.py tests/data/stems

The output is byte-for-byte reproducible. Every model uses IR version 8 and opset 17 and the interface
of the separation model: inputs "input" [1, 4, 1, 2048] (real parts of the left and right spectra, then
their imaginary parts) and the recurrent states "hidden.1", "hidden.3", "hidden.5", "hidden.7", "hidden"
[1, 128, 64]; outputs "output" [1, 16, 1, 2048] (eight real planes, stem s channel c at 2s + c, then
the eight imaginary planes) and the next states "497", "738", "975", "1212", "1449", paired with the
inputs by position.

stems-quarter.onnx       every stem is 0.25 x the input spectrum, so the four stems sum to the input;
                         next state i = state i + i (i = 1..5), so that the state feedback and its
                         pairing by position can be read back
stems-wrong-input.onnx   the same with "input" [1, 2, 1, 2048] (one channel's real and imaginary plane)
stems-wrong-output.onnx  the same with "output" [1, 8, 1, 2048] (the real planes only)
stems-failing.onnx       stems-quarter.onnx, except that an inference whose input holds a value above
                         100 (a loud frame) fails at run time (its output is reshaped to a wrong size)
"""

import os
import sys

from onnx import TensorProto, checker, helper

IR_VERSION = 8
OPSET = 17
BINS = 2048
STATE_SHAPE = [1, 128, 64]
STATE_INPUTS = ["hidden.1", "hidden.3", "hidden.5", "hidden.7", "hidden"]
STATE_OUTPUTS = ["497", "738", "975", "1212", "1449"]


def value(name, shape):
    return helper.make_tensor_value_info(name, TensorProto.FLOAT, shape)


def separation_model(name, input_planes, plane_indices):
    """output plane j = 0.25 x input plane plane_indices[j]."""
    indices = helper.make_tensor("plane_indices", TensorProto.INT64, [len(plane_indices)], plane_indices)
    quarter = helper.make_tensor("quarter", TensorProto.FLOAT, [], [0.25])
    initializers = [indices, quarter]
    nodes = [helper.make_node("Gather", ["input", "plane_indices"], ["planes"], axis=1),
             helper.make_node("Mul", ["planes", "quarter"], ["output"])]

    for i, (state_in, state_out) in enumerate(zip(STATE_INPUTS, STATE_OUTPUTS), start=1):
        step = "step_%d" % i
        initializers.append(helper.make_tensor(step, TensorProto.FLOAT, [], [float(i)]))
        nodes.append(helper.make_node("Add", [state_in, step], [state_out]))

    inputs = [value("input", [1, input_planes, 1, BINS])] + [value(n, STATE_SHAPE) for n in STATE_INPUTS]
    outputs = [value("output", [1, len(plane_indices), 1, BINS])] + [value(n, STATE_SHAPE) for n in STATE_OUTPUTS]
    graph = helper.make_graph(nodes, name, inputs, outputs, initializer=initializers)
    m = helper.make_model(graph, producer_name="talvo-test-models", producer_version="1",
                          opset_imports=[helper.make_opsetid("", OPSET)])
    m.ir_version = IR_VERSION
    checker.check_model(m)
    return m


def failing_model():
    """stems-quarter, but a loud frame makes the final Reshape ask for one bin too many."""
    m = separation_model("stems_failing", 4, [0, 1] * 4 + [2, 3] * 4)
    g = m.graph
    for node in g.node:
        if node.output[0] == "output":
            node.output[0] = "quarter_planes"
    g.initializer.extend([
        helper.make_tensor("limit", TensorProto.FLOAT, [], [100.0]),
        helper.make_tensor("shape", TensorProto.INT64, [4], [1, 16, 1, BINS]),
        helper.make_tensor("last_axis", TensorProto.INT64, [4], [0, 0, 0, 1]),
    ])
    g.node.extend([
        helper.make_node("ReduceMax", ["input"], ["loudest"], keepdims=0),
        helper.make_node("Greater", ["loudest", "limit"], ["is_loud"]),
        helper.make_node("Cast", ["is_loud"], ["one_if_loud"], to=TensorProto.INT64),
        helper.make_node("Mul", ["last_axis", "one_if_loud"], ["extra"]),
        helper.make_node("Add", ["shape", "extra"], ["output_shape"]),
        helper.make_node("Reshape", ["quarter_planes", "output_shape"], ["output"]),
    ])
    checker.check_model(m)
    return m


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "tests/data/stems"
    os.makedirs(out, exist_ok=True)
    # Real planes of stem s, channel c come from input plane c, the imaginary ones from plane 2 + c.
    stems = [0, 1] * 4 + [2, 3] * 4
    models = {
        "stems-quarter": separation_model("stems_quarter", 4, stems),
        "stems-wrong-input": separation_model("stems_wrong_input", 2, [0, 0] * 4 + [1, 1] * 4),
        "stems-wrong-output": separation_model("stems_wrong_output", 4, [0, 1] * 4),
        "stems-failing": failing_model(),
    }
    for name, m in models.items():
        with open(os.path.join(out, name + ".onnx"), "wb") as f:
            f.write(m.SerializeToString())


if __name__ == "__main__":
    main()
