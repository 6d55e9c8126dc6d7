#pragma once
// The desktop entry that names this program to a freedesktop desktop
// (Linux), so that it can be the handler of PDF files. An installed program
// has one in the system's applications folder; a program run from where it
// was built or unpacked writes one for the user. Pure text: no files here.

#include <QString>

namespace lumbrel {

// One argument of an Exec line, quoted where the desktop entry rules ask
// for it (spaces, quotes, shell characters), with "%" doubled and the
// backslashes escaped for the entry's own string rules.
QString desktop_exec_argument(const QString& argument);

// The entry for the program file `program`: the name, what it opens
// (application/pdf) and an Exec line starting that very file with the
// chosen file ("%f").
QString desktop_entry_text(const QString& program);

}  // namespace lumbrel
