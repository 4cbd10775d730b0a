/*
 * Lists the installed font faces by asking fontconfig through function pointers looked up at run
 * time; its header supplies only types and names. The first listing is kept for the whole process,
 * and the family queries are answered from it, while listFaces() asks again and leaves the kept
 * list as it was. If the library or one of its calls cannot be found, the lists are empty. Sorting
 * goes through compareNames().
 */
#include "platform/application/OVInstalledFonts.h"

#include <QCollator>
#include <QHash>
#include <QSet>

#include <fontconfig/fontconfig.h>

#include <dlfcn.h>

#include <algorithm>

namespace {

// fontconfig's calls, found in the copy Qt's GUI library has mapped.
struct InstalledFontsLibrary
{
    decltype(&FcPatternCreate) patternCreate = nullptr;
    decltype(&FcPatternDestroy) patternDestroy = nullptr;
    decltype(&FcObjectSetBuild) objectSetBuild = nullptr;
    decltype(&FcObjectSetDestroy) objectSetDestroy = nullptr;
    decltype(&FcFontList) fontList = nullptr;
    decltype(&FcFontSetDestroy) fontSetDestroy = nullptr;
    decltype(&FcPatternGetString) patternGetString = nullptr;

    // All calls or none: listFaces() checks this once and then uses each pointer without a further
    // test.
    bool isValid() const
    {
        return patternCreate && patternDestroy && objectSetBuild && objectSetDestroy && fontList && fontSetDestroy && patternGetString;
    }
};

const InstalledFontsLibrary &installedFontsLibrary()
{
    // Looked up once, under the language's lock for local statics, so threads may race to the
    // first call. A failed look-up is kept as well and not tried again.
    static const InstalledFontsLibrary library = [] {
        InstalledFontsLibrary calls;
        void *handle = dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_NOLOAD);
        // The copy already in the process is preferred; one is loaded only when none is mapped.
        if (!handle)
            handle = dlopen("libfontconfig.so.1", RTLD_LAZY);
        if (!handle)
            return calls;
        calls.patternCreate = reinterpret_cast<decltype(&FcPatternCreate)>(dlsym(handle, "FcPatternCreate"));
        calls.patternDestroy = reinterpret_cast<decltype(&FcPatternDestroy)>(dlsym(handle, "FcPatternDestroy"));
        calls.objectSetBuild = reinterpret_cast<decltype(&FcObjectSetBuild)>(dlsym(handle, "FcObjectSetBuild"));
        calls.objectSetDestroy = reinterpret_cast<decltype(&FcObjectSetDestroy)>(dlsym(handle, "FcObjectSetDestroy"));
        calls.fontList = reinterpret_cast<decltype(&FcFontList)>(dlsym(handle, "FcFontList"));
        calls.fontSetDestroy = reinterpret_cast<decltype(&FcFontSetDestroy)>(dlsym(handle, "FcFontSetDestroy"));
        calls.patternGetString = reinterpret_cast<decltype(&FcPatternGetString)>(dlsym(handle, "FcPatternGetString"));
        // The library stays mapped (Qt uses it for the life of the process).
        return calls;
    }();
    return library;
}

// Index 0 asks for the first value, which is why a face with several family names appears under
// the first. The string belongs to the pattern, so it is copied before the font set is destroyed.
QString installedFontsString(const InstalledFontsLibrary &library, FcPattern *pattern, const char *object)
{
    FcChar8 *value = nullptr;
    if (library.patternGetString(pattern, object, 0, &value) != FcResultMatch || !value)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char *>(value));
}

} // namespace

int OVInstalledFonts::compareNames(const QString &a, const QString &b)
{
    // One per thread, so that threads never share a collator and a sort does not build one for
    // each comparison.
    thread_local QCollator collator = [] {
        QCollator made;
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    const int order = collator.compare(a, b);
    // Names the collator holds equal, such as "Sample" and "sample", still get a fixed order; 0 is
    // left for identical strings.
    return order != 0 ? order : QString::compare(a, b);
}

QList<OVFontFace> OVInstalledFonts::faces()
{
    // Listed once: the lists and the font lookups of drawing ask often, the fonts seldom change.
    static const QList<OVFontFace> listed = listFaces();
    return listed;
}

QList<OVFontFace> OVInstalledFonts::listFaces()
{
    const InstalledFontsLibrary &library = installedFontsLibrary();
    if (!library.isValid())
        return {};
    FcPattern *pattern = library.patternCreate();
    // The call takes a variable number of arguments, so a null char pointer has to mark the end.
    FcObjectSet *objects = library.objectSetBuild(FC_FAMILY, FC_STYLE, FC_POSTSCRIPT_NAME, static_cast<char *>(nullptr));
    // An empty pattern matches every font, and the null configuration means the current one.
    FcFontSet *set = library.fontList(nullptr, pattern, objects);
    QList<OVFontFace> result;
    QSet<QString> seen;
    for (int i = 0; set && i < set->nfont; ++i) {
        OVFontFace face;
        face.family = installedFontsString(library, set->fonts[i], FC_FAMILY);
        face.style = installedFontsString(library, set->fonts[i], FC_STYLE);
        face.postScriptName = installedFontsString(library, set->fonts[i], FC_POSTSCRIPT_NAME);
        if (face.family.isEmpty())
            continue;
        // The name is the key for duplicates below, so unnamed faces need one of their own: family
        // "Sample Sans" with style "Bold" gives "Sample Sans-Bold", and without a style just
        // "Sample Sans".
        if (face.postScriptName.isEmpty())
            face.postScriptName = face.style.isEmpty() ? face.family : face.family + QLatin1Char('-') + face.style;
        // The same face may be installed in several files; the first one listed is kept.
        if (seen.contains(face.postScriptName))
            continue;
        seen.insert(face.postScriptName);
        result.append(face);
    }
    if (set)
        library.fontSetDestroy(set);
    library.objectSetDestroy(objects);
    library.patternDestroy(pattern);
    return result;
}

QStringList OVInstalledFonts::familyNames()
{
    QSet<QString> families;
    for (const OVFontFace &face : faces())
        families.insert(face.family);
    // The set removed the repeats but has no useful order, hence the sort.
    QStringList names(families.cbegin(), families.cend());
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return compareNames(a, b) < 0; });
    return names;
}

// The family must match exactly, case included, although the sorting ignores case. An unknown
// family gives an empty list.
QList<OVFontFace> OVInstalledFonts::facesOfFamily(const QString &family)
{
    QList<OVFontFace> result;
    for (const OVFontFace &face : faces())
        if (face.family == family)
            result.append(face);
    std::sort(result.begin(), result.end(),
              [](const OVFontFace &a, const OVFontFace &b) { return compareNames(a.postScriptName, b.postScriptName) < 0; });
    return result;
}
