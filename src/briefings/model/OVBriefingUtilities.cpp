/*
 * Gives briefings their state words and colours, fills a briefing's temporary folder, reads and
 * rewrites server paths, and records usage events. Words and colours come from one table keyed by
 * state, after a check for a broken package that overrides it. The temporary folder is built in
 * layers: package files, then definition files, which replace package files of the same name, then
 * the app's own resources. The methods for F and U server paths share one pattern of a kind letter
 * and twelve digits.
 */
#include "briefings/model/OVBriefingUtilities.h"

#include "briefings/model/BriefingPackage.h"
#include "briefings/model/OVBriefingStates.h"
#include "core/OVDateFormatter.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDefinition.h"
#include "model/BriefingDescription.h"
#include "network/OVLogger.h"
#include "platform/icu/OVICUDateFormat.h"
#include "platform/logging/OVLog.h"
#include "ui/OVResourceHelper.h"
#include "ui/OVThemeManager.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <unistd.h>

namespace {

// Roles rather than colours: briefingUtilitiesColor resolves them when asked, so a theme change
// shows at the next call.
enum class BriefingUtilitiesColor { None, Text, Ready, Active, Amber, Error };

struct BriefingUtilitiesStateRow
{
    BriefingState state;
    const char *word; // nullptr: no word
    BriefingUtilitiesColor wordColor;
    BriefingUtilitiesColor iconColor;
};

// The state table: word and colours of each state (the backup shows the failover title).
const BriefingUtilitiesStateRow briefingUtilitiesStates[] = {
    {BriefingState::Info, "info", BriefingUtilitiesColor::Text, BriefingUtilitiesColor::Text},
    {BriefingState::Ready, "ready", BriefingUtilitiesColor::Ready, BriefingUtilitiesColor::Text},
    {BriefingState::ActiveMaster, "active", BriefingUtilitiesColor::Active, BriefingUtilitiesColor::Active},
    {BriefingState::ActiveNotMaster, "active", BriefingUtilitiesColor::Active, BriefingUtilitiesColor::Active},
    {BriefingState::ActiveBackup, nullptr, BriefingUtilitiesColor::Active, BriefingUtilitiesColor::Text},
    {BriefingState::Finalized, "finalized", BriefingUtilitiesColor::Amber, BriefingUtilitiesColor::Text},
    {BriefingState::ClosedCopy, nullptr, BriefingUtilitiesColor::Text, BriefingUtilitiesColor::Text},
    {BriefingState::Archived, "archived", BriefingUtilitiesColor::Text, BriefingUtilitiesColor::Text},
};

// An empty optional equals no row's state, so a missing state yields nullptr, like a state absent
// from the table.
const BriefingUtilitiesStateRow *briefingUtilitiesRow(std::optional<BriefingState> state)
{
    for (const BriefingUtilitiesStateRow &row : briefingUtilitiesStates) {
        if (state == row.state)
            return &row;
    }
    return nullptr;
}

// Stored, but the flight folder is not loaded.
bool briefingUtilitiesIsBroken(const Briefing *briefing)
{
    return !briefing->localURL_().isEmpty() && !briefing->arincEFF();
}

QColor briefingUtilitiesColor(BriefingUtilitiesColor color)
{
    if (color == BriefingUtilitiesColor::None)
        return {};
    // Answered before the theme is fetched, so amber is available even without a theme; the other
    // roles then give an invalid QColor.
    if (color == BriefingUtilitiesColor::Amber)
        return QColor::fromRgbF(252.0f / 255.0f, 194.0f / 255.0f, 0.0f, 1.0f); // the same in every theme
    const OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return {};
    switch (color) {
    case BriefingUtilitiesColor::Ready:
        return theme->colorForName(QStringLiteral("readyColor"));
    case BriefingUtilitiesColor::Active:
        return theme->colorForName(QStringLiteral("activeColor"));
    case BriefingUtilitiesColor::Error:
        return theme->colorForName(QStringLiteral("errorColor"));
    default:
        return theme->colorForName(QStringLiteral("textColor"));
    }
}

QStringList briefingUtilitiesTopLevel(const QString &folder)
{
    // Hidden and System bring in dot files and dangling links, which a default listing would skip.
    // Sorting by name fixes which item is the last, whose result briefingUtilitiesPlaceTopLevel
    // answers.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool briefingUtilitiesRemove(const QString &path)
{
    const QFileInfo info(path);
    // isDir follows links, so a link to a folder would pass as that folder. The isSymLink test
    // makes the removal take the link alone and leave the contents of its target.
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

// Copies (or, for linkFile, hard-links) a file or a folder tree. Folders cannot be hard-linked:
// they are made anew and their files placed one by one. A link is never followed out of the package.
bool briefingUtilitiesPlaceItem(const QString &source, const QString &target, bool link)
{
    const QFileInfo info(source);
    if (info.isSymLink())
        return false;
    if (!info.isDir()) {
        // A hard link is a second name for the same data: it needs both paths on one file system,
        // and writing into the target in place would change the source too.
        if (link)
            return ::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0;
        return QFile::copy(source, target);
    }
    if (!QDir().mkpath(target))
        return false;
    bool ok = true;
    // The call stands before "&& ok" so that it runs even after a failure: one bad file makes the
    // result false, but the remaining ones are still tried.
    for (const QString &name : briefingUtilitiesTopLevel(source))
        ok = briefingUtilitiesPlaceItem(QDir(source).filePath(name), QDir(target).filePath(name), link) && ok;
    return ok;
}

// Places every top-level item of source into folder, replacing what stands there under its name.
// Answers the result of the last item (false when there was nothing to do).
bool briefingUtilitiesPlaceTopLevel(const QString &source, const QString &folder, bool link)
{
    if (source.isEmpty() || folder.isEmpty())
        return false;
    bool result = false;
    for (const QString &name : briefingUtilitiesTopLevel(source)) {
        const QString target = QDir(folder).filePath(name);
        // exists follows links and is false for a dangling one, hence the second test. The old
        // item must go first, since neither QFile::copy nor link overwrites an existing target.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            briefingUtilitiesRemove(target);
        result = briefingUtilitiesPlaceItem(QDir(source).filePath(name), target, link);
    }
    return result;
}

// Case-sensitive and unanchored: the first F or U directly followed by twelve digits counts,
// wherever it stands in the path.
const QRegularExpression &briefingUtilitiesKindPattern()
{
    static const QRegularExpression pattern(QStringLiteral("[FU]\\d{12}"));
    return pattern;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// State word and colours

QString OVBriefingUtilities::stateTitleForBriefing(const Briefing *briefing)
{
    if (!briefing)
        return QString(QLatin1String(""));
    // A broken package outranks the checks below, so even a version that is not the current one
    // shows the error word.
    if (briefingUtilitiesIsBroken(briefing))
        return OVLocalizedString("error");
    const BriefingDescription *description = briefing->briefingDescription();
    if (!description || description->currentBriefing() != briefing)
        return QString(QLatin1String(""));
    const std::optional<BriefingState> state = briefing->state();
    if (state == BriefingState::ActiveBackup)
        return OVBriefingStates::failoverTitle();
    const BriefingUtilitiesStateRow *row = briefingUtilitiesRow(state);
    if (!row || !row->word)
        return QString(QLatin1String(""));
    return OVLocalizedString(row->word);
}

// Does not ask whether the briefing is the current version, so an older one has a colour although
// stateTitleForBriefing gives it no word.
QColor OVBriefingUtilities::stateTitleColorForBriefing(const Briefing *briefing)
{
    if (!briefing)
        return {};
    if (briefingUtilitiesIsBroken(briefing))
        return briefingUtilitiesColor(BriefingUtilitiesColor::Error);
    const BriefingUtilitiesStateRow *row = briefingUtilitiesRow(briefing->state());
    return row ? briefingUtilitiesColor(row->wordColor) : QColor();
}

QColor OVBriefingUtilities::stateIconColorForBriefing(const Briefing *briefing)
{
    if (!briefing)
        return {};
    if (briefingUtilitiesIsBroken(briefing))
        return briefingUtilitiesColor(BriefingUtilitiesColor::Error);
    const BriefingUtilitiesStateRow *row = briefingUtilitiesRow(briefing->state());
    return row ? briefingUtilitiesColor(row->iconColor) : QColor();
}

// ---------------------------------------------------------------------------------------------
// Temporary folder

void OVBriefingUtilities::updateTemporaryFolderForBriefing(Briefing *briefing)
{
    const QString folder = BriefingPackage::temporaryFolderPath(briefing);
    if (folder.isEmpty())
        return;
    // The copy needs createFolderAtPath to succeed, the steps after it only that the folder
    // exists. Their order matters: the definition's files are placed after the package's and so
    // win where names collide.
    if (OVPathUtilities::createFolderAtPath(folder))
        copyBriefingFiles(briefing, folder);
    if (!QFileInfo(folder).isDir())
        return;
    if (BriefingDefinition *definition = briefing->briefingDefinition())
        linkBriefingDefinitionFiles(definition, folder);
    OVResourceHelper::copyOrvantaJSHandlerToFolder(folder);
    OVResourceHelper::copyOrvantaJSToFolder(folder);
    OVResourceHelper::generateOrvantaCSSInFolder(folder);
    // The app's own validation pages, in place of any the definition brings: the validation
    // finds its page missing after a failed copy and says so; the log says which copy failed.
    for (const QString &page : {QStringLiteral("updateBriefingValidation"), QStringLiteral("finalize")}) {
        if (!OVResourceHelper::copyResource(page, QStringLiteral("html"), folder)) {
            OVLog::error(QStringLiteral("The validation page %1.html could not be put in the folder %2 of briefing %3")
                             .arg(page, folder, briefing->displayName()));
            // The page standing here may be the definition's, linked in above. Removing it drops
            // only this name; the definition's own file stays.
            QFile::remove(QDir(folder).filePath(page + QStringLiteral(".html")));
        }
    }
}

// Copied, not linked, so changes made to these files in the temporary folder do not reach the
// package's working folder.
bool OVBriefingUtilities::copyBriefingFiles(Briefing *briefing, const QString &workingFolder)
{
    return briefingUtilitiesPlaceTopLevel(BriefingPackage::effWorkingFolderPath(briefing), workingFolder, false);
}

// A null definition gives an empty source path, for which nothing is placed and the answer is
// false.
bool OVBriefingUtilities::linkBriefingDefinitionFiles(BriefingDefinition *definition, const QString &workingFolder)
{
    return briefingUtilitiesPlaceTopLevel(definition ? definition->workingFolderPath() : QString(), workingFolder, true);
}

// ---------------------------------------------------------------------------------------------
// Server paths

QString OVBriefingUtilities::updateTypeFromServerPath(const QString &serverPath)
{
    // F is also the answer when nothing matches. "AB_U240131120000.eff" gives "U";
    // "AB_E240131120000.eff" has no F or U before its digits and gives "F", so only isTypeTraining
    // tells it apart.
    const QRegularExpressionMatch match = briefingUtilitiesKindPattern().match(serverPath);
    return match.hasMatch() && match.captured().startsWith(QLatin1Char('U')) ? QStringLiteral("U") : QStringLiteral("F");
}

bool OVBriefingUtilities::isTypeTraining(const QString &serverPath)
{
    static const QRegularExpression pattern(QStringLiteral("[E]\\d{12}"));
    return pattern.match(serverPath).hasMatch();
}

QDateTime OVBriefingUtilities::modificationDateFromServerPath(const QString &serverPath)
{
    const QRegularExpressionMatch match = briefingUtilitiesKindPattern().match(serverPath);
    if (!match.hasMatch())
        return {};
    // mid(1) drops the kind letter, leaving the twelve digits for the same formatter that
    // BriefingStateOperations::serverPathWithTimestamp writes with.
    return OVDateFormatter::briefingUploadDateFormatter().parse(match.captured().mid(1));
}

QString OVBriefingUtilities::replaceUWithFInServerPath(const QString &serverPath)
{
    const QRegularExpressionMatch match = briefingUtilitiesKindPattern().match(serverPath);
    if (!match.hasMatch())
        return serverPath;
    // The test above needs a capital letter, but once it passes, each occurrence in either case is
    // replaced by F and the digits of that first match: "U240131120000/u240131120000.eff" becomes
    // "F240131120000/F240131120000.eff".
    static const QRegularExpression anyCase(QStringLiteral("[FU]\\d{12}"), QRegularExpression::CaseInsensitiveOption);
    QString result = serverPath;
    result.replace(anyCase, QLatin1Char('F') + match.captured().mid(1));
    return result;
}

int OVBriefingUtilities::compareFlightPlanId(const QString &flightPlanId, const QString &otherFlightPlanId)
{
    static const QRegularExpression pattern(QStringLiteral("OFP([0-9]+)"));
    const QRegularExpressionMatch first = pattern.match(flightPlanId);
    const QRegularExpressionMatch second = pattern.match(otherFlightPlanId);
    // 0 stands both for equal numbers and for an ID without a number, so a caller cannot tell the
    // two apart.
    if (!first.hasMatch() || !second.hasMatch())
        return 0;
    // Compared as numbers of any length: strip leading zeros, then longer is larger.
    auto digits = [](QString text) {
        // The last digit is kept, so "000" becomes "0" and not an empty string.
        while (text.size() > 1 && text.startsWith(QLatin1Char('0')))
            text.remove(0, 1);
        return text;
    };
    const QString a = digits(first.captured(1));
    const QString b = digits(second.captured(1));
    // "OFP10" against "OFP9" is decided here, two digits over one, and gives 1, where a plain text
    // comparison would rank 9 higher. "OFP007" and "OFP7" both reduce to "7" and give 0.
    if (a.size() != b.size())
        return a.size() > b.size() ? 1 : -1;
    const int order = QString::compare(a, b);
    return order > 0 ? 1 : (order < 0 ? -1 : 0);
}

// ---------------------------------------------------------------------------------------------
// Usage log

namespace {

// Wraps one event in a logger of its own, between a start and an end entry. The event runs before
// this returns, which is why the callers' lambdas may capture their arguments by reference.
template <typename Event>
void briefingUtilitiesLogOnce(Event event)
{
    OVLogger logger;
    logger.start();
    logger.logStart();
    event(logger);
    logger.logEnd();
}

} // namespace

void OVBriefingUtilities::logBriefing(Briefing *briefing, std::optional<BriefingState> oldState, std::optional<BriefingState> newState)
{
    briefingUtilitiesLogOnce([&](OVLogger &logger) { logger.logBriefing(briefing, oldState, newState); });
}

void OVBriefingUtilities::logBriefingReset(Briefing *briefing)
{
    briefingUtilitiesLogOnce([&](OVLogger &logger) { logger.logBriefingReset(briefing); });
}

void OVBriefingUtilities::logBriefingSend(Briefing *briefing, const QString &statusMessage, const QDateTime &startTime,
                                          const QDateTime &endTime)
{
    briefingUtilitiesLogOnce([&](OVLogger &logger) { logger.logBriefingSend(briefing, statusMessage, startTime, endTime); });
}
