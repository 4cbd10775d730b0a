#pragma once

#include <QString>

// The field names of a row of the briefings collection, kept as values so that every statement
// takes a field's name from here and never from a literal. A plain value; any thread.
struct OVPeerStoreBriefingRowNames
{
    const QString briefingPeerStoreCollectionName = QStringLiteral("OrvantaBriefings");
    const QString ovIDAttributeName = QStringLiteral("ovID");
    const QString serverPathAttributeName = QStringLiteral("serverPath");
    const QString stateAttributeName = QStringLiteral("state");
    const QString packageHashAttributeName = QStringLiteral("packageHash");
    const QString isCurrentBriefingAttributeName = QStringLiteral("isCurrentBriefing");
    const QString masterUserAttributeName = QStringLiteral("masterUser");
    const QString briefingAttributesAttributeName = QStringLiteral("briefingAttributes");
    const QString attachmentAttributeName = QStringLiteral("attachment");
    const QString stateChangedByUserAttributeName = QStringLiteral("stateChangedByUser");
    const QString stateChangedDateAttributeName = QStringLiteral("stateChangedDate");
    const QString briefingModificationDateAttributeName = QStringLiteral("briefingModificationDate");
    const QString briefingDefinitionOVIDAttributeName = QStringLiteral("briefingDefinitionOVID");
    const QString briefingDefinitionIDAttributeName = QStringLiteral("briefingDefinitionID");
    const QString briefingDefinitionModificationDateAttributeName = QStringLiteral("briefingDefinitionModificationDate");
};
