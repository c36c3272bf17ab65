# Turns root_properties.txt, root_callbacks.txt and the names of ui_texts.tsv into
# root_generated.h: the Q_PROPERTY declarations, getters, setters and change signals of every
# root property, a read-only property per translated text, and a Q_INVOKABLE method per root
# callback. moc only reads real declarations, so the one list has to be expanded before it.

function(_root_cpp_type kind out)
  if(kind STREQUAL "int")
    set(t "int")
  elseif(kind STREQUAL "bool")
    set(t "bool")
  elseif(kind STREQUAL "real")
    set(t "double")
  elseif(kind STREQUAL "string")
    set(t "QString")
  elseif(kind STREQUAL "list")
    set(t "QVariantList")
  elseif(kind STREQUAL "void")
    set(t "void")
  else()
    message(FATAL_ERROR "root list: unknown type '${kind}'")
  endif()
  set(${out} "${t}" PARENT_SCOPE)
endfunction()

# The lines of a list file without comments and blank lines.
function(_root_list_lines file out)
  file(STRINGS ${file} lines ENCODING UTF-8)
  list(FILTER lines EXCLUDE REGEX "^(#.*)?$")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

function(generate_root_header properties callbacks texts output)
  set(decl "")
  set(members "")
  set(accessors "")
  set(signals "")
  _root_list_lines(${properties} prop_lines)
  foreach(line IN LISTS prop_lines)
    if(NOT line MATCHES "^([a-z]+) ([a-z0-9_]+) ?(.*)$")
      message(FATAL_ERROR "root_properties.txt: bad line '${line}'")
    endif()
    set(kind ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
    set(init "${CMAKE_MATCH_3}")
    _root_cpp_type(${kind} type)
    if(kind STREQUAL "string")
      set(init_expr "QStringLiteral(${init})")
    elseif(init STREQUAL "")
      set(init_expr "{}")
    else()
      set(init_expr "${init}")
    endif()
    string(APPEND decl "    Q_PROPERTY(${type} ${name} READ ${name} WRITE set_${name} NOTIFY ${name}Changed)\n")
    string(APPEND accessors "    ${type} ${name}() const { return ${name}_; }\n")
    string(APPEND accessors "    void set_${name}(const ${type}& value) {\n        if (${name}_ == value) return;\n        ${name}_ = value;\n        Q_EMIT ${name}Changed();\n    }\n")
    string(APPEND signals "    void ${name}Changed();\n")
    string(APPEND members "    ${type} ${name}_ = ${init_expr};\n")
  endforeach()

  _root_list_lines(${texts} text_lines)
  foreach(line IN LISTS text_lines)
    # A literal holding ";" splits its line in two CMake list items; only the first starts
    # with the name followed by a tab.
    if(NOT line MATCHES "^([a-z0-9_]+)\t")
      continue()
    endif()
    set(name ${CMAKE_MATCH_1})
    string(APPEND decl "    Q_PROPERTY(QString ${name} READ ${name} NOTIFY languageChanged)\n")
    string(APPEND accessors "    QString ${name}() const { return ui_text(u\"${name}\"); }\n")
  endforeach()

  set(invokables "")
  _root_list_lines(${callbacks} callback_lines)
  foreach(line IN LISTS callback_lines)
    string(REPLACE " " ";" words "${line}")
    list(POP_FRONT words result name)
    _root_cpp_type(${result} rtype)
    set(params "")
    set(args "")
    set(i 0)
    foreach(arg IN LISTS words)
      _root_cpp_type(${arg} atype)
      list(APPEND params "const ${atype}& a${i}")
      list(APPEND args "QVariant::fromValue(a${i})")
      math(EXPR i "${i} + 1")
    endforeach()
    list(JOIN params ", " params)
    list(JOIN args ", " args)
    set(call "invoke_callback(u\"${name}\", QVariantList{${args}})")
    if(result STREQUAL "void")
      string(APPEND invokables "    Q_INVOKABLE void ${name}(${params}) { ${call}; }\n")
    else()
      string(APPEND invokables "    Q_INVOKABLE ${rtype} ${name}(${params}) { return ${call}.value<${rtype}>(); }\n")
    endif()
    string(APPEND names "        u\"${name}\",\n")
  endforeach()

  set(content "// Generated from root_properties.txt, root_callbacks.txt and ui_texts.tsv; do not edit.
#pragma once

#include <QObject>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QVariantList>

#include <array>

namespace weighing {

class RootProperties : public QObject {
    Q_OBJECT
${decl}
  public:
    using QObject::QObject;

${accessors}
${invokables}
    static constexpr std::array kCallbackNames{
${names}    };

  signals:
${signals}
  protected:
    virtual QString ui_text(QStringView name) const = 0;
    virtual QVariant invoke_callback(QStringView name, const QVariantList& args) = 0;

  private:
${members}};

}  // namespace weighing
")
  if(EXISTS ${output})
    file(READ ${output} old)
  endif()
  if(NOT old STREQUAL content)
    file(WRITE ${output} "${content}")
  endif()
endfunction()
