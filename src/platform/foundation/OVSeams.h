#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>

// The seams of the app: each place where a lower floor waits for a higher one to fill something
// in (a hook, a maker, a presenter) registers itself here, where it is declared, with how to tell
// that it is filled and how to empty it. The app's root walks the registry once it has started
// (OVAppRoot::emptySeams()), so a seam nobody fills is named, and a new seam cannot be left out of
// the walk. Registration happens as the library loads (OV_SEAM at namespace scope); the walk and
// the emptying are for the main thread.
namespace OVSeams {

struct Seam
{
    QString name;
    std::function<bool()> filled;
    std::function<void()> empty;
};

// Registers a seam; a second seam of the same name replaces the first.
void add(const char *name, std::function<bool()> filled, std::function<void()> empty);
// Every registered seam, by name.
QList<Seam> all();
// The names of the seams nobody filled, sorted.
QStringList emptyNames();
// Empties the seam of that name (a test's way to take a road away); false when there is none.
bool empty(const QString &name);

// A road of the app that reaches a seam nobody filled ends there: it is said in the log once per
// seam, by name ("Seam not installed: OVWeblinksHooks::openURL"), and kept for the seam test.
// Any thread.
void reportEmpty(const char *name);
// True when the seam is filled; otherwise the road is reported. A caller for which an empty seam
// is a state of its own (a gate that is not always there) tests the seam itself instead.
template <typename T>
bool filled(const T &seam, const char *name)
{
    if (seam)
        return true;
    reportEmpty(name);
    return false;
}
// The seams a road reached empty since the process started (or since forgetReachedEmpty), sorted.
QStringList reachedEmpty();
void forgetReachedEmpty();

struct Registration
{
    Registration(const char *name, std::function<bool()> filled, std::function<void()> empty)
    {
        add(name, std::move(filled), std::move(empty));
    }
    // The members of one hooks table.
    Registration(std::initializer_list<Seam> seams)
    {
        for (const Seam &seam : seams)
            add(seam.name.toLatin1().constData(), seam.filled, seam.empty);
    }
};

}

#define OV_SEAM_CONCAT_INNER(a, b) a##b
#define OV_SEAM_CONCAT(a, b) OV_SEAM_CONCAT_INNER(a, b)
// One seam, registered in the file that defines it: the setter that fills it (its name, as the
// walk and the log show it, is this argument's text: OV_SEAM(OVHelpManager::setURLOpener, ...)
// is "OVHelpManager::setURLOpener"), an expression that is true while it is filled, and a
// statement that empties it.
#define OV_SEAM(setter, filledExpression, emptyStatement)                                                             \
    static const OVSeams::Registration OV_SEAM_CONCAT(ovSeamRegistration_, __COUNTER__)(                             \
        #setter, [] { return bool(filledExpression); }, [] { emptyStatement; })

// Every member of a hooks table of std::function members, reached through accessor (a reference
// to the table), each a seam named "Table::member", in one line beside the table's declaration:
//   OV_SEAM_TABLE(OVTransferAreaHooks, OVTransferAreaHooks::shared(), moduleTabTitle, showBackup)
#define OV_SEAM_TABLE(Table, accessor, ...)                                                                            \
    inline const OVSeams::Registration ovSeamsOf##Table{OV_SEAM_FOR_EACH(OV_SEAM_TABLE_ENTRY, Table, accessor, __VA_ARGS__)}

#define OV_SEAM_TABLE_ENTRY(Table, accessor, member)                                                                   \
    OVSeams::Seam{QStringLiteral(#Table "::" #member), [] { return bool((accessor).member); },                       \
                  [] { (accessor).member = nullptr; }}
#define OV_SEAM_FE_1(M, T, A, x) M(T, A, x)
#define OV_SEAM_FE_2(M, T, A, x, ...) M(T, A, x), OV_SEAM_FE_1(M, T, A, __VA_ARGS__)
#define OV_SEAM_FE_3(M, T, A, x, ...) M(T, A, x), OV_SEAM_FE_2(M, T, A, __VA_ARGS__)
#define OV_SEAM_FE_4(M, T, A, x, ...) M(T, A, x), OV_SEAM_FE_3(M, T, A, __VA_ARGS__)
#define OV_SEAM_FE_5(M, T, A, x, ...) M(T, A, x), OV_SEAM_FE_4(M, T, A, __VA_ARGS__)
#define OV_SEAM_FE_6(M, T, A, x, ...) M(T, A, x), OV_SEAM_FE_5(M, T, A, __VA_ARGS__)
#define OV_SEAM_FE_7(M, T, A, x, ...) M(T, A, x), OV_SEAM_FE_6(M, T, A, __VA_ARGS__)
#define OV_SEAM_FE_8(M, T, A, x, ...) M(T, A, x), OV_SEAM_FE_7(M, T, A, __VA_ARGS__)
#define OV_SEAM_FE_9(M, T, A, x, ...) M(T, A, x), OV_SEAM_FE_8(M, T, A, __VA_ARGS__)
#define OV_SEAM_FE_10(M, T, A, x, ...) M(T, A, x), OV_SEAM_FE_9(M, T, A, __VA_ARGS__)
#define OV_SEAM_FE_11(M, T, A, x, ...) M(T, A, x), OV_SEAM_FE_10(M, T, A, __VA_ARGS__)
#define OV_SEAM_FE_12(M, T, A, x, ...) M(T, A, x), OV_SEAM_FE_11(M, T, A, __VA_ARGS__)
#define OV_SEAM_FE_13(M, T, A, x, ...) M(T, A, x), OV_SEAM_FE_12(M, T, A, __VA_ARGS__)
#define OV_SEAM_FE_14(M, T, A, x, ...) M(T, A, x), OV_SEAM_FE_13(M, T, A, __VA_ARGS__)
#define OV_SEAM_FE_15(M, T, A, x, ...) M(T, A, x), OV_SEAM_FE_14(M, T, A, __VA_ARGS__)
#define OV_SEAM_FE_16(M, T, A, x, ...) M(T, A, x), OV_SEAM_FE_15(M, T, A, __VA_ARGS__)
#define OV_SEAM_PICK(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, NAME, ...) NAME
#define OV_SEAM_FOR_EACH(M, T, A, ...)                                                                                 \
    OV_SEAM_PICK(__VA_ARGS__, OV_SEAM_FE_16, OV_SEAM_FE_15, OV_SEAM_FE_14, OV_SEAM_FE_13, OV_SEAM_FE_12,             \
                 OV_SEAM_FE_11, OV_SEAM_FE_10, OV_SEAM_FE_9, OV_SEAM_FE_8, OV_SEAM_FE_7, OV_SEAM_FE_6, OV_SEAM_FE_5,  \
                 OV_SEAM_FE_4, OV_SEAM_FE_3, OV_SEAM_FE_2, OV_SEAM_FE_1)(M, T, A, __VA_ARGS__)
