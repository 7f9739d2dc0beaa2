# Writes OUT, a C++ source defining TemplateSources(): the files of FILES (a list separated by
# "|"), each by its name without folder or extension, so that a tool carries its templates and
# reads no file at run time. Every byte is written as a number, so that no byte of a template
# can end or change the literal.
#   cmake -DOUT=templates.cpp -DNAMESPACE=checkreport -DFILES="a.mustache|b.mustache" -P embed.cmake
string(REPLACE "|" ";" files "${FILES}")
set(body "")
set(i 0)
foreach(file IN LISTS files)
  get_filename_component(name "${file}" NAME_WE)
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(REGEX REPLACE "(('[^']*',){24})" "\\1\n" bytes "${bytes}")
  string(LENGTH "${hex}" length)
  math(EXPR length "${length} / 2")
  string(APPEND body "    static const char b${i}[] = {\n${bytes}0};\n"
                     "    t[\"${name}\"] = std::string(b${i}, ${length});\n")
  math(EXPR i "${i} + 1")
endforeach()
file(WRITE "${OUT}" "// Made by tools/templates/embed.cmake from the templates; not to be edited.\n"
  "#include <map>\n#include <string>\n\nnamespace ${NAMESPACE} {\n\n"
  "const std::map<std::string, std::string>& TemplateSources()\n{\n"
  "    static const std::map<std::string, std::string> all = [] {\n"
  "    std::map<std::string, std::string> t;\n${body}    return t;\n    }();\n    return all;\n}\n\n}\n")
