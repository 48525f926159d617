#!/usr/bin/python3
"""Writes the small ONNX models that the inference wrapper's tests run.

Run from the repository root with Debian's python3-onnx (onnx 1.12), not another Python:

    /usr/bin/python3 tools/test-models/make_test_models.py tests/data/nn-dispatcher

The output is byte-for-byte reproducible: the models carry no timestamps or random weights.
All models use IR version 8 and opset 17, like the separation model.

identity.onnx  "x" [1, 3, 1, 4] -> "y" = x
add.onnx       "a" [1, 3, 1, 4], "b" [1, 3, 1, 1] -> "sum" = a + b (b is a per-channel bias, so a
               wrong memory layout gives a wrong sum)
state.onnx     "input" [1, 2, 1, 4], "hidden.1" [1, 3, 2] -> "output" = 2 * input, "497" = hidden.1 + 1
               (one network plane pair and one recurrent state pair, fed back by position)
dynamic.onnx   "x" ["batch", 5] -> "y" = x (a free first dimension)
"""

import os
import sys

from onnx import TensorProto, checker, helper

IR_VERSION = 8
OPSET = 17


def value(name, shape):
    return helper.make_tensor_value_info(name, TensorProto.FLOAT, shape)


def model(graph):
    m = helper.make_model(graph, producer_name="talvo-test-models", producer_version="1",
                          opset_imports=[helper.make_opsetid("", OPSET)])
    m.ir_version = IR_VERSION
    checker.check_model(m)
    return m


def identity():
    node = helper.make_node("Identity", ["x"], ["y"])
    return model(helper.make_graph([node], "identity", [value("x", [1, 3, 1, 4])], [value("y", [1, 3, 1, 4])]))


def add():
    node = helper.make_node("Add", ["a", "b"], ["sum"])
    return model(helper.make_graph([node], "add",
                                   [value("a", [1, 3, 1, 4]), value("b", [1, 3, 1, 1])],
                                   [value("sum", [1, 3, 1, 4])]))


def state():
    two = helper.make_tensor("two", TensorProto.FLOAT, [], [2.0])
    one = helper.make_tensor("one", TensorProto.FLOAT, [], [1.0])
    nodes = [helper.make_node("Mul", ["input", "two"], ["output"]),
             helper.make_node("Add", ["hidden.1", "one"], ["497"])]
    return model(helper.make_graph(nodes, "state",
                                   [value("input", [1, 2, 1, 4]), value("hidden.1", [1, 3, 2])],
                                   [value("output", [1, 2, 1, 4]), value("497", [1, 3, 2])],
                                   initializer=[two, one]))


def dynamic():
    node = helper.make_node("Identity", ["x"], ["y"])
    return model(helper.make_graph([node], "dynamic", [value("x", ["batch", 5])], [value("y", ["batch", 5])]))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "tests/data/nn-dispatcher"
    os.makedirs(out, exist_ok=True)
    for name, make in (("identity", identity), ("add", add), ("state", state), ("dynamic", dynamic)):
        with open(os.path.join(out, name + ".onnx"), "wb") as f:
            f.write(make().SerializeToString())


if __name__ == "__main__":
    main()
