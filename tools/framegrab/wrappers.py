#!/usr/bin/env python3
"""Writes, from the Khronos registry (gl.xml), what the build takes from it:

  wrappers.py wrappers GL_XML WRAPPED_TXT OUT   the grabber's wrappers of the entry points that
                                                WRAPPED_TXT names (its header tells the format)
  wrappers.py enums GL_XML OUT                  a header of GL 1.0 and 1.1's enum names and values

Fails, naming the cause, on a command the registry lacks or a type it cannot log."""

import itertools
import re
import sys
import xml.etree.ElementTree as ET

# How the log writes a number of each type: the format of printf, after a space.
FORMATS = {
    "GLenum": "0x%04x", "GLbitfield": "0x%x", "GLboolean": "%u",
    "GLbyte": "%d", "GLubyte": "%u", "GLshort": "%d", "GLushort": "%u",
    "GLint": "%d", "GLuint": "%u", "GLsizei": "%d", "int": "%d", "unsigned int": "%u",
    "GLfloat": "%.9g", "GLclampf": "%.9g", "float": "%.9g",
    "GLdouble": "%.17g", "GLclampd": "%.17g", "double": "%.17g",
}
# Names the wrappers use themselves: a parameter so named is renamed.
TAKEN = {"real", "trace", "in", "k", "result"}
OPTIONS = {"inside", "bare", "unlogged", "flush"}


def Fail(message):
    sys.exit("wrappers.py: " + message)


class Param:
    def __init__(self, decl, name, type_, length=None):
        self.decl, self.name, self.type, self.length = decl, name, type_, length

    def Pointer(self):
        return "*" in self.type

    def Base(self):
        return " ".join(self.type.replace("const", " ").replace("*", " ").split())


class Command:
    """An entry point to wrap: registry is True for GL's (types from gl.xml), False for a
    declaration of wrapped.txt (GLU, GLUT)."""

    def __init__(self, result, name, params, registry):
        self.result, self.name, self.params, self.registry = result, name, params, registry
        self.first = None
        self.flags = set()
        self.logAs = {}


def Expand(word):
    """glColor{3,4}{f,d} -> glColor3f glColor3d glColor4f glColor4d."""
    parts = re.split(r"\{([^}]*)\}", word)
    choices = [[p] if i % 2 == 0 else p.split(",") for i, p in enumerate(parts)]
    return ["".join(c) for c in itertools.product(*choices)]


def ReadRegistry(path):
    commands = {}
    for c in ET.parse(path).getroot().find("commands").findall("command"):
        proto = c.find("proto")
        name = proto.find("name").text
        result = " ".join("".join(t for t in proto.itertext()).replace(name, "", 1).split())
        params = []
        for p in c.findall("param"):
            pname = p.find("name").text
            before = (p.text or "") + "".join(
                (e.text or "") + (e.tail or "") for e in p if e.tag != "name")
            type_ = " ".join(before.split()).replace(" *", "*")
            params.append(Param(None, pname, type_, p.get("len")))
        commands[name] = (result, params)
    return commands


def ParseDeclaration(line):
    """`void gluSphere(GLUquadric* quad, GLdouble radius) inside` -> Command, options."""
    m = re.match(r"\s*(.+?)\s*\b(\w+)\((.*)\)\s*([^()]*)$", line)
    if not m:
        Fail("cannot read the declaration: " + line)
    result, name, text, options = m.groups()
    params, depth, start = [], 0, 0
    pieces = []
    for i, ch in enumerate(text):
        depth += ch == "("
        depth -= ch == ")"
        if ch == "," and depth == 0:
            pieces.append(text[start:i])
            start = i + 1
    if text.strip():
        pieces.append(text[start:])
    for decl in (p.strip() for p in pieces):
        f = re.search(r"\(\*\s*(\w+)\)", decl)
        if f:  # a function pointer: never logged
            params.append(Param(decl, f.group(1), "callback*"))
            continue
        n = re.search(r"(\w+)$", decl).group(1)
        params.append(Param(decl, n, decl[: -len(n)].strip()))
    return Command(result, name, params, False), options.split()


def ReadList(path, registry):
    commands = []
    for raw in open(path, encoding="ascii"):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        if "(" in line:
            c, options = ParseDeclaration(line)
            commands.append(c)
            words = options
        else:
            words = line.split()
        for w in words:
            if "=" in w or w in OPTIONS:
                if not commands:
                    Fail("an option before any name: " + w)
                c = commands[-1]
                key, _, value = w.partition("=")
                if w in OPTIONS:
                    c.flags.add(w)
                elif key == "first":
                    c.first = value
                else:
                    if key not in (p.name for p in c.params):
                        Fail(c.name + " has no parameter " + key)
                    c.logAs[key] = value
                continue
            for name in Expand(w):
                if name not in registry:
                    Fail("the registry has no command " + name)
                result, params = registry[name]
                commands.append(Command(result, name, params, True))
    return commands


def Format(c, base):
    if base not in FORMATS:
        Fail(c.name + ": no way to log a " + base)
    return " " + FORMATS[base]


def Wrapper(c):
    """The C++ definition of c's wrapper: hook, log line, real call, in the order c needs."""
    for p in c.params:
        if p.name in TAKEN:
            if not c.registry:
                Fail(c.name + ": name the parameter %s otherwise" % p.name)
            p.name += "_"
    names = [p.name for p in c.params]
    args = ", ".join(names)
    decls = ", ".join(p.type + " " + p.name if c.registry else p.decl for p in c.params)
    returns = c.result != "void"
    # What the line holds: pieces of one printf format, with their values, and statements.
    pieces = [("fmt", c.name, [])]
    filled = False
    for p in c.params if "bare" not in c.flags else []:
        base = c.logAs.get(p.name, p.Base())
        if not p.Pointer():
            pieces.append(("fmt", Format(c, base), [p.name]))
        elif not c.registry:
            if base == "char":
                pieces.append(("fmt", " ", []))
                pieces.append(("code", "PutBytes(%s);" % p.name, []))
        elif p.length and p.length.isdigit():
            pieces.append(("code", 'for (int k = 0; k < %s; k++)\n            std::fprintf(trace, "%s", %s[k]);'
                           % (p.length, Format(c, base), p.name), []))
        elif p.length == "COMPSIZE(pname)":
            pieces.append(("code", "PutCounted(%s, pname);" % p.name, []))
        elif p.length in names:
            pieces.append(("code", 'for (%s k = 0; k < %s; k++)\n            std::fprintf(trace, "%s", %s[k]);'
                           % (next(q.type for q in c.params if q.name == p.length), p.length,
                              Format(c, base), p.name), []))
        filled = filled or (p.Pointer() and "const" not in p.type and p.length is not None)
    after = c.registry and (returns or filled)
    if after and returns:
        pieces.append(("fmt", Format(c, c.result), ["result"]))
    pieces.append(("fmt", "\\n", []))
    log = []
    for kind, text, values in pieces:
        if kind == "fmt" and log and log[-1][0] == "fmt":
            log[-1] = ("fmt", log[-1][1] + text, log[-1][2] + values)
        else:
            log.append((kind, text, values))
    lines = []
    for kind, text, values in log:
        if kind == "code":
            lines.append(text)
        elif values:
            lines.append('std::fprintf(trace, "%s", %s);' % (text, ", ".join(values)))
        else:
            lines.append('std::fputs("%s", trace);' % text)
    logging = ["    if (Logging()) {"] + ["        " + s for s in lines] + ["    }"]
    if "unlogged" in c.flags:
        logging = []
    if "flush" in c.flags:
        logging += ["    if (trace)", "        std::fflush(trace);"]
    body = ["    static auto real = REAL(%s);" % c.name]
    if c.first:
        body.append("    %s(%s);" % (c.first, args))
    if after:
        body.append("    %sreal(%s);" % ("const auto result = " if returns else "", args))
        body += logging
        if returns:
            body.append("    return result;")
    else:
        body += logging
        if "inside" in c.flags:
            body.append("    Inside in(true);")
        body.append("    %sreal(%s);" % ("return " if returns else "", args))
    return "%s %s(%s)\n{\n%s\n}\n" % (c.result, c.name, decls, "\n".join(body))


def Wrappers(registryPath, listPath, out):
    commands = ReadList(listPath, ReadRegistry(registryPath))
    seen = set()
    text = ["// Written by tools/framegrab/wrappers.py from gl.xml and wrapped.txt: edit those.\n"]
    for c in commands:
        if c.name in seen:
            Fail(c.name + " is listed twice")
        seen.add(c.name)
        text.append(Wrapper(c))
    open(out, "w", encoding="ascii").write("\n".join(text))


def Enums(registryPath, out):
    root = ET.parse(registryPath).getroot()
    values = {}
    for e in root.iter("enum"):
        if e.get("value") is not None and e.get("api") in (None, "gl"):
            values.setdefault(e.get("name"), e.get("value"))
    names = []
    for f in root.iter("feature"):
        if f.get("api") == "gl" and f.get("number") in ("1.0", "1.1"):
            for r in f.iter("require"):
                for e in r.iter("enum"):
                    if e.get("name") not in names:
                        names.append(e.get("name"))
    rows = "\n".join('    {"%s", %s},' % (n, values[n]) for n in names)
    open(out, "w", encoding="ascii").write("""\
// Written by tools/framegrab/wrappers.py from gl.xml: GL 1.0 and 1.1's enums, in the registry's
// order, for whoever names the numbers of the grabber's log, or the log's numbers of a name.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

namespace glenums {

struct Entry {
    const char* name;
    unsigned value;
};

inline constexpr Entry all[] = {
%s
};

// The value of a name of the table; a name it lacks stops the program, as a test's typo should.
inline unsigned Value(std::string_view name)
{
    for (const Entry& e : all)
        if (name == e.name)
            return e.value;
    std::fprintf(stderr, "glenums: no enum %%.*s\\n", static_cast<int>(name.size()), name.data());
    std::abort();
}

// The first name of the table that has this value (GL_LINES and GL_TRUE are both 1), or null.
inline const char* Name(unsigned value)
{
    for (const Entry& e : all)
        if (e.value == value)
            return e.name;
    return nullptr;
}

// A name's value as the grabber logs an enum: 0x and at least four hex digits ("0x0b71").
inline std::string Enum(std::string_view name)
{
    char s[16];
    std::snprintf(s, sizeof s, "0x%%04x", Value(name));
    return s;
}

// The bits of these names together, as the grabber logs a mask: 0x and hex digits ("0x4100").
inline std::string Mask(std::initializer_list<std::string_view> names)
{
    unsigned v = 0;
    for (std::string_view n : names)
        v |= Value(n);
    char s[16];
    std::snprintf(s, sizeof s, "0x%%x", v);
    return s;
}

}  // namespace glenums
""" % rows)


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "wrappers":
        Wrappers(*sys.argv[2:])
    elif len(sys.argv) == 4 and sys.argv[1] == "enums":
        Enums(*sys.argv[2:])
    else:
        Fail("usage: wrappers.py wrappers GL_XML WRAPPED_TXT OUT | enums GL_XML OUT")
