#pragma once

#include <QString>

// The path with ".extension" appended to its last component, trailing "/" removed first
// ("book" + "json" is "book.json", "a/b/" + "txt" is "a/b.txt"). Where no last component can
// take an extension (an empty path, the root, an extension holding "/"), the plain joining
// path + "." + extension. Pure; any thread.
QString OVAddingPathExtension(const QString &path, const QString &extension);
