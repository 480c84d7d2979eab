"""Misuse of pointer objects from a script, each case in an interpreter of its own: rings, long chains, objects that
stand for themselves, and objects deleted twice end in a Python error or the right result, never a signal or a hang."""
import subprocess
import sys
import textwrap
import unittest

PRELUDE = """
import gc
import _pytevoran
import pytevoran as tv
from unittest import mock

def error(call):
    try:
        call()
    except Exception as raised:
        return f"{type(raised).__name__}: {raised}"
    return "no error"

def chain(length):
    head = tv.vec3(0, 0, 0)
    link = head.this
    for x in range(1, length):
        following = tv.vec3(x, 0, 0).this
        link.append(following)
        link = following
    return head

class Itself:
    def __getattr__(self, name):
        return self

# A pointer object of another module built on the same conventions, in place of `pointer`, which gives it its object.
def foreign_copy(pointer):
    import ctypes
    class TypeRecord(ctypes.Structure):
        _fields_ = [("name", ctypes.c_char_p), ("basicsize", ctypes.c_int), ("itemsize", ctypes.c_int),
                    ("flags", ctypes.c_uint), ("slots", ctypes.c_void_p)]
    word = ctypes.sizeof(ctypes.c_void_p)
    # The object's header, then its address, type, ownership flag and next link.
    no_slots = (ctypes.c_void_p * 2)()
    record = TypeRecord(b"SwigPyObject", 6 * word, 0, 0, ctypes.addressof(no_slots))
    ctypes.pythonapi.PyType_FromSpec.restype = ctypes.py_object
    foreign_type = ctypes.pythonapi.PyType_FromSpec(ctypes.byref(record))
    # The type's name stays in the record it was made from, so the record must live as long as the type.
    foreign_type.type_record = record
    foreign = foreign_type()
    ctypes.memmove(id(foreign) + 2 * word, id(pointer) + 2 * word, 3 * word)
    pointer.disown()
    return foreign

# Makes owned objects until the pointer objects of some take addresses of `addresses`, and has those acquire their
# objects: whether any did, and the first error.
def acquire_at(addresses):
    made, taken = [], []
    while len(made) < 20000 and len(taken) < 10:
        try:
            made.append(tv.vec3(1, 2, 3))
        except Exception as raised:
            return f"{type(raised).__name__}: {raised}"
        if id(made[-1].this) in addresses:
            taken.append(made[-1])
    errors = [error(object.this.acquire) for object in taken] + ["no error"]
    return f"{bool(taken)} {errors[0]}"
"""

ON_CHAIN = "TypeError: Attempt to append a SwigPyObject that is already on the chain"
NOT_OWNED = ("ValueError: in method 'delete_vec3', argument 1 of type 'glm::tvec3< float,glm::highp > *' does not own "
             "its object: it was deleted already, or it belongs to another object")
VIEW = ("ValueError: The pointer object is a view of an object that another one owns, and cannot take ownership of "
        "it")
STAYS = ("ValueError: The pointer object is a view of an object that another one owns, and stays with the instance "
         "that it came with")
NO_VEC3 = "TypeError: in method 'vec3_x_get', argument 1 of type 'glm::tvec3< float,glm::highp > *'"

# (what is done, the script, what it prints last)
CASES = [
    ("an instance's own pointer object given to its init function",
     "v = tv.vec3(1, 2, 3); print(error(lambda: _pytevoran.vec3_swiginit(v, v.this)), repr(v).count('Swig Object'))",
     f"{ON_CHAIN} 1"),
    ("a pointer object appended to itself, then read as another type",
     "v = tv.vec3(1, 2, 3); print(error(lambda: v.this.append(v.this)), error(lambda: _pytevoran.ivec3_x_get(v)))",
     f"{ON_CHAIN} TypeError: in method 'ivec3_x_get', argument 1 of type 'glm::tvec3< int,glm::highp > *'"),
    ("the head of a chain appended to its last link",
     "v = tv.vec3(1, 2, 3); w = tv.vec3(4, 5, 6); v.this.append(w.this); "
     "print(error(lambda: w.this.append(v.this)), error(lambda: _pytevoran.vec3_swiginit(w, v.this)), v.z)",
     f"{ON_CHAIN} {ON_CHAIN} 3.0"),
    ("a fresh instance given itself as its pointer object, then used",
     "v = tv.vec3.__new__(tv.vec3); "
     "print(error(lambda: _pytevoran.vec3_swiginit(v, v)), error(lambda: _pytevoran.vec3_x_get(v)))",
     f"TypeError: The 'this' of an instance must be a SwigPyObject {NO_VEC3}"),
    ("objects whose 'this' is themselves, or new at each look",
     "print(error(lambda: _pytevoran.vec3_x_get(Itself())), error(lambda: _pytevoran.vec3_x_get(mock.MagicMock())))",
     f"{NO_VEC3} {NO_VEC3}"),
    ("a Python class that takes the name of the pointer-object type",
     "SwigPyObject = type('SwigPyObject', (), {'__slots__': ('a', 'b', 'c', 'd', 'e')}); v = tv.vec3(1, 2, 3); "
     "print(error(lambda: v.this.append(SwigPyObject())), error(lambda: _pytevoran.vec3_x_get(SwigPyObject())))",
     f"TypeError: Attempt to append a non SwigPyObject {NO_VEC3}"),
    ("a chain of 200,000 links represented, then freed",
     "head = chain(200000); text = repr(head.this); last = head.this\n"
     "for _ in range(199999): last = last.next()\n"
     "print(text.count('<Swig Object'), int(_pytevoran.vec3_x_get(last))); del head, last, text; gc.collect()",
     "200000 199999"),
    ("a chain of 200,000 links that one instance holds, freed with it",
     "head = chain(200000); del head; gc.collect(); print('freed')", "freed"),
    ("an object deleted twice, then used",
     "v = tv.vec3(1, 2, 3); _pytevoran.delete_vec3(v); "
     "print(error(lambda: _pytevoran.delete_vec3(v)), error(lambda: v.x)); del v; gc.collect()",
     f"{NOT_OWNED} ValueError: invalid null reference in method 'vec3_x_get', argument 1 of type "
     "'glm::tvec3< float,glm::highp > *'"),
    ("an object deleted through a borrowed pointer object",
     "v = tv.vec3(1, 2, 3); v.this.disown(); print(error(lambda: _pytevoran.delete_vec3(v)), v.y); v.this.acquire()",
     f"{NOT_OWNED} 2.0"),
    ("a borrowed list element made to own its object, then freed with its list",
     "l = tv.Vec4List([tv.vec4(1, 2, 3, 4)]); e = l[0]; p = e.this\n"
     "def own(): e.thisown = True\n"
     "print(error(p.acquire), error(lambda: p.own(True)), error(own), p.own(), p.own(False)); del e, l, p; gc.collect()",
     f"{VIEW} {VIEW} {VIEW} False False"),
    ("a borrowed list element's pointer object put on another instance or chain",
     "l = tv.Vec4List([tv.vec4(1, 2, 3, 4)]); p = l[0].this; w = tv.vec4.__new__(tv.vec4); v = tv.vec4(5, 6, 7, 8); "
     "print(error(lambda: _pytevoran.vec4_swiginit(w, p)), error(lambda: v.this.append(p)), v.this.next())",
     f"{STAYS} {STAYS} None"),
    ("pointer objects of another module taken over by a call, then freed, and their addresses taken by owners",
     "import warnings; warnings.simplefilter('ignore'); l = tv.Vec4List([tv.vec4(1, 2, 3, 4)]); foreign = ["
     "foreign_copy(l.iterator().this) for _ in range(200)]; steps = [_pytevoran.SwigPyIterator___iadd__(f, 0) "
     "for f in foreign]; addresses = set(map(id, foreign)); del foreign; print(acquire_at(addresses))",
     "True no error"),
    ("an owner given an argument without a truth value",
     "Untrue = type('Untrue', (), {'__bool__': lambda self: 1 / 0}); v = tv.vec3(1, 2, 3); "
     "print(error(lambda: v.this.own(Untrue())), v.this.own())", "ZeroDivisionError: division by zero True"),
    ("a pointer object compared with what is not one",
     "v = tv.vec3(1, 2, 3); print(v.this == 5, v.this != object(), v.this == tv.vec3(1, 2, 3).this)",
     "False True False"),
]


class PointerObjectMisuse(unittest.TestCase):
    def test_each_misuse_ends_in_an_error_or_the_right_result(self):
        for name, script, expected in CASES:
            with self.subTest(name):
                try:
                    run = subprocess.run([sys.executable, "-c", textwrap.dedent(PRELUDE) + script],
                                         capture_output=True, text=True, timeout=60)
                except subprocess.TimeoutExpired:
                    self.fail("no end within a minute")
                self.assertEqual(run.returncode, 0, run.stderr[-2000:])
                self.assertEqual(run.stdout.strip().splitlines()[-1], expected)


if __name__ == "__main__":
    unittest.main()
