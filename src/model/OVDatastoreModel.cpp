/*
 * Builds the description of the whole database in code: the entities, their attributes and
 * indexes, and the relationships between them. makeModel does the work for a given version;
 * currentModel keeps the version 15 model with its C++ classes, and allModels adds version 14 for
 * the migration, which compares a store's metadata with each of them. The names given here are the
 * keys that the entity classes pass to their readers and setters, so a name has to be changed in
 * both places. finalize runs last, when all entities are known.
 */
#include "model/OVDatastoreModel.h"

#include "model/BaseItem.h"
#include "model/Briefing.h"
#include "model/BriefingDefinition.h"
#include "model/BriefingDescription.h"
#include "model/BriefingDocument.h"
#include "model/BriefingDocumentFavorite.h"
#include "model/BriefingSection.h"
#include "model/DeploymentItem.h"
#include "model/Document.h"
#include "model/DocumentCategory.h"
#include "model/DocumentVersion.h"
#include "model/EReport.h"
#include "model/Favorite.h"
#include "model/Folder.h"
#include "model/LinkListItem.h"
#include "model/Message.h"
#include "model/MessageAttachment.h"
#include "model/OVNews.h"
#include "model/OVNewsVersion.h"
#include "model/SystemFile.h"
#include "model/SystemFileVersion.h"
#include "model/arinc/ArincAircraft.h"
#include "model/arinc/ArincBaseDocument.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincEFF.h"
#include "model/arinc/ArincFlight.h"
#include "model/arinc/ArincLegalSign.h"
#include "model/arinc/ArincM633Header.h"
#include "model/arinc/ArincM633SupplementaryHeader.h"
#include "model/arinc/ArincMappingGroup.h"
#include "model/arinc/ArincMappingSection.h"
#include "model/arinc/ArincMappingSectionFile.h"
#include "model/arinc/ArincMappingTopic.h"
#include "model/arinc/ArincParameter.h"
#include "model/arinc/ArincParameterFile.h"
#include "model/arinc/ArincSignature.h"
#include "model/arinc/ArincSimpleSign.h"
#include "model/arinc/ArincSubFolder.h"
#include "model/arinc/ArincTopic.h"

#include <mutex>

using Type = OVAttributeDescription::Type;
using Kind = OVRelationshipDescription::Kind;
using Rule = OVRelationshipDescription::DeleteRule;

// The version changes the model in three places: its name, the type of "changed" in
// ArincSubFolder, and the extra "changedText_" there. The rest is shared, so an edit made without
// a version check also alters the version 14 description that old stores are matched against. With
// withClasses false no factory is set, and the model describes the data without tying it to the
// C++ entity classes.
std::shared_ptr<OVManagedObjectModel> OVDatastoreModel::makeModel(int version, bool withClasses)
{
    // Version 15 is named "15.0", the same text that OVCoreDataMigration returns from
    // datastoreIDToMigrate.
    auto model = std::make_shared<OVManagedObjectModel>(QStringLiteral("%1.0").arg(version));
    {
        // The last argument is true for this entity alone, and it has no factory even when classes
        // are wanted: objects are made of the entities that name it as their parent, which are
        // Document, OVNews, LinkListItem, SystemFile and EReport. Each entity has a block of its
        // own, so that e cannot be used by mistake for the one after it.
        OVEntityDescription &e = model->addEntity(QStringLiteral("BaseItem"), QString(), true);
        e.addAttribute(QStringLiteral("displayName"), Type::String);
        e.addAttribute(QStringLiteral("lastChange"), Type::Date);
        e.addAttribute(QStringLiteral("ovUIID"), Type::String);
        // Covers the derived entities' identifier as well, since they inherit the attribute and do
        // not declare it again.
        e.addIndex(QStringLiteral("ovUIID"));
        e.addAttribute(QStringLiteral("connectionID"), Type::String);
        e.addAttribute(QStringLiteral("downloadConfirmed"), Type::Date);
        e.addAttribute(QStringLiteral("downloadedAt"), Type::Date);
        // The target of the inverse is BaseItem, so one Favorite entity serves documents, news,
        // links, system files and reports alike. Nullify on both sides means that deleting the
        // item leaves the Favorite with an empty refEntity, and deleting the Favorite leaves the
        // item.
        e.addRelationship(QStringLiteral("favorite"), Kind::ToOne, QStringLiteral("Favorite"), QStringLiteral("refEntity"), Rule::Nullify);
    }
    {
        OVEntityDescription &e = model->addEntity(QStringLiteral("Favorite"), QString(), false);
        // The factory decides which C++ class an object of the entity gets. The insert methods of
        // the entity classes check that class with a dynamic_cast and return null when it does not
        // fit, so a wrong or forgotten factory shows up there.
        if (withClasses)
            e.setFactory([] { return new Favorite(); });
        e.addAttribute(QStringLiteral("lastOpened"), Type::Date);
        e.addAttribute(QStringLiteral("isFavorite"), Type::Number);
        e.addAttribute(QStringLiteral("type"), Type::String);
        // The key is "ovUUID" here and "ovUIID" in BaseItem. They are two different keys, and code
        // that reads one does not find the other.
        e.addAttribute(QStringLiteral("ovUUID"), Type::String);
        e.addRelationship(QStringLiteral("refEntity"), Kind::ToOne, QStringLiteral("BaseItem"), QStringLiteral("favorite"), Rule::Nullify);
    }
    {
        // Not derived from BaseItem, so displayName and ovUIID are declared here again and are
        // separate from the BaseItem ones. A Favorite cannot point to a briefing document; this
        // entity is what marks one instead.
        OVEntityDescription &e = model->addEntity(QStringLiteral("BriefingDocumentFavorite"), QString(), false);
        if (withClasses)
            e.setFactory([] { return new BriefingDocumentFavorite(); });
        e.addAttribute(QStringLiteral("isFavorite"), Type::Number);
        e.addAttribute(QStringLiteral("note"), Type::String);
        e.addAttribute(QStringLiteral("ovUIID"), Type::String);
        e.addIndex(QStringLiteral("ovUIID"));
        e.addAttribute(QStringLiteral("name"), Type::String);
        e.addAttribute(QStringLiteral("displayName"), Type::String);
        e.addRelationship(QStringLiteral("briefingDocument"), Kind::ToOne, QStringLiteral("BriefingDocument"), QStringLiteral("briefingDocumentFavorites"), Rule::Nullify);
    }
    {
        // displayName, lastChange, ovUIID, the download dates and the favorite link come from
        // BaseItem and are not repeated. What follows is added to them.
        OVEntityDescription &e = model->addEntity(QStringLiteral("Document"), QStringLiteral("BaseItem"), false);
        if (withClasses)
            e.setFactory([] { return new Document(); });
        e.addAttribute(QStringLiteral("fileID"), Type::String);
        e.addIndex(QStringLiteral("fileID"));
        e.addAttribute(QStringLiteral("folderID"), Type::String);
        e.addAttribute(QStringLiteral("appType"), Type::String);
        e.addAttribute(QStringLiteral("fileName"), Type::String);
        e.addAttribute(QStringLiteral("fileSize"), Type::Number);
        e.addAttribute(QStringLiteral("confirmationRequired"), Type::Number);
        e.addAttribute(QStringLiteral("needsConfirm"), Type::Number);
        e.addAttribute(QStringLiteral("needsUpdate"), Type::Number);
        // showInMenu and docBrowser are Number here but Boolean in Folder. The entity classes hand
        // out a Number as a QVariant, which can be invalid for "no value", and a Boolean as a
        // plain bool. Changing the type of one of these therefore also changes what its accessor
        // can express.
        e.addAttribute(QStringLiteral("showInMenu"), Type::Number);
        e.addAttribute(QStringLiteral("validityDate"), Type::Date);
        e.addAttribute(QStringLiteral("expirationDate"), Type::Date);
        e.addAttribute(QStringLiteral("confirmBy"), Type::Date);
        e.addAttribute(QStringLiteral("displayInNews"), Type::Number);
        e.addAttribute(QStringLiteral("displayInReports"), Type::Number);
        e.addAttribute(QStringLiteral("docBrowser"), Type::Number);
        // The underscore at the end belongs to the key. The type is Number here, while Briefing
        // and BriefingDefinition declare the same key as Integer64.
        e.addAttribute(QStringLiteral("downloadedBytes_"), Type::Number);
        e.addAttribute(QStringLiteral("isDownloading"), Type::Number);
        e.addAttribute(QStringLiteral("downloadOrder"), Type::Number);
        e.addAttribute(QStringLiteral("customDownloadOrder"), Type::Number);
        e.addAttribute(QStringLiteral("indexDocument"), Type::String);
        e.addAttribute(QStringLiteral("transformType"), Type::String);
        e.addAttribute(QStringLiteral("transformStylesheet"), Type::String);
        e.addAttribute(QStringLiteral("tocDocument"), Type::String);
        e.addAttribute(QStringLiteral("tocStylesheet"), Type::String);
        e.addAttribute(QStringLiteral("showToc"), Type::Number);
        e.addAttribute(QStringLiteral("isFavourite"), Type::Number);
        e.addAttribute(QStringLiteral("isExportable"), Type::Number);
        e.addAttribute(QStringLiteral("isSearchable"), Type::Number);
        e.addAttribute(QStringLiteral("cdnUri"), Type::String);
        e.addAttribute(QStringLiteral("viewMode"), Type::Number);
        e.addAttribute(QStringLiteral("markedByUserAsOld"), Type::Number);
        e.addAttribute(QStringLiteral("priority"), Type::Number);
        e.addAttribute(QStringLiteral("isWiFiOnlySync"), Type::Number);
        e.addAttribute(QStringLiteral("openAt"), Type::String);
        // Cascade here and Nullify on the other side: deleting a document takes all its versions
        // with it, while deleting one version leaves the document and its other versions.
        e.addRelationship(QStringLiteral("versions"), Kind::ToMany, QStringLiteral("DocumentVersion"), QStringLiteral("document"), Rule::Cascade);
        // Has no inverse, and nothing in the model ties it to versions. Setting lastVersion does
        // not make that version a member of versions, nor does adding a version move lastVersion
        // on, so code that adds a version has to see to both.
        e.addRelationship(QStringLiteral("lastVersion"), Kind::ToOne, QStringLiteral("DocumentVersion"), QString(), Rule::Nullify);
        e.addRelationship(QStringLiteral("parentFolder"), Kind::ToOne, QStringLiteral("Folder"), QStringLiteral("documents"), Rule::Nullify);
    }
    {
        // fileName, fileSize, validityDate and expirationDate exist here and in Document under the
        // same names. They are separate values, and the model does not carry a change from one to
        // the other.
        OVEntityDescription &e = model->addEntity(QStringLiteral("DocumentVersion"), QString(), false);
        if (withClasses)
            e.setFactory([] { return new DocumentVersion(); });
        e.addAttribute(QStringLiteral("ovUIID"), Type::String);
        e.addIndex(QStringLiteral("ovUIID"));
        e.addAttribute(QStringLiteral("version"), Type::String);
        e.addAttribute(QStringLiteral("revisionNumber"), Type::String);
        e.addAttribute(QStringLiteral("versionInfoText"), Type::String);
        e.addAttribute(QStringLiteral("fileHash"), Type::String);
        // A second index, beside the one for the identifier, so that a version can also be looked
        // up by its file hash without a full scan.
        e.addIndex(QStringLiteral("fileHash"));
        e.addAttribute(QStringLiteral("fileGuid"), Type::String);
        e.addAttribute(QStringLiteral("fileName"), Type::String);
        e.addAttribute(QStringLiteral("fileSize"), Type::Number);
        // "modified" is text and "modifiedDate" is a date, so the two are not interchangeable.
        // DeploymentItem has a "modified" too, and there it is a date.
        e.addAttribute(QStringLiteral("modified"), Type::String);
        e.addAttribute(QStringLiteral("modifiedDate"), Type::Date);
        e.addAttribute(QStringLiteral("validityDate"), Type::Date);
        e.addAttribute(QStringLiteral("expirationDate"), Type::Date);
        e.addAttribute(QStringLiteral("isDownloaded"), Type::Number);
        e.addAttribute(QStringLiteral("lastSyncDate"), Type::Date);
        e.addAttribute(QStringLiteral("lastSyncStatus"), Type::String);
        e.addAttribute(QStringLiteral("state"), Type::String);
        e.addAttribute(QStringLiteral("needsDeletion"), Type::Number);
        // isIndexed is Boolean while isDownloaded above is a Number that may have no value. The
        // same split runs through the entity: look at the type before reading a flag as a bool.
        e.addAttribute(QStringLiteral("isIndexed"), Type::Boolean);
        e.addAttribute(QStringLiteral("indexingStarted"), Type::Number);
        e.addAttribute(QStringLiteral("searchResult"), Type::String);
        e.addAttribute(QStringLiteral("watermarksAlreadyRemoved"), Type::Boolean);
        e.addAttribute(QStringLiteral("confirmationDate"), Type::Date);
        e.addAttribute(QStringLiteral("localConfirmationDate"), Type::Date);
        e.addAttribute(QStringLiteral("confirmationPending"), Type::Number);
        e.addAttribute(QStringLiteral("isConfirmationRequired"), Type::Boolean);
        e.addAttribute(QStringLiteral("confirmationRequiredUntil"), Type::Date);
        e.addAttribute(QStringLiteral("htmlZipUtilityJSScriptName"), Type::String);
        e.addAttribute(QStringLiteral("htmlZipDayNightStylesheetPath"), Type::String);
        e.addRelationship(QStringLiteral("document"), Kind::ToOne, QStringLiteral("Document"), QStringLiteral("versions"), Rule::Nullify);
    }
    {
        OVEntityDescription &e = model->addEntity(QStringLiteral("Folder"), QString(), false);
        if (withClasses)
            e.setFactory([] { return new Folder(); });
        e.addAttribute(QStringLiteral("folderID"), Type::String);
        e.addIndex(QStringLiteral("folderID"));
        // The parent ids are plain text next to the parentFolder and parentCategory relationships
        // below. The delete rules act on the relationships alone, so a folder whose parent was
        // deleted still holds the old parentFolderID.
        e.addAttribute(QStringLiteral("parentFolderID"), Type::String);
        e.addAttribute(QStringLiteral("parentCategoryID"), Type::String);
        e.addAttribute(QStringLiteral("folderName"), Type::String);
        e.addAttribute(QStringLiteral("folderMenuName"), Type::String);
        e.addAttribute(QStringLiteral("lastSyncDate"), Type::Date);
        e.addAttribute(QStringLiteral("lastSyncStatus"), Type::String);
        e.addAttribute(QStringLiteral("needsDeletion"), Type::Number);
        e.addAttribute(QStringLiteral("documentGroup"), Type::Boolean);
        e.addAttribute(QStringLiteral("indexDocument"), Type::String);
        e.addAttribute(QStringLiteral("showInMenu"), Type::Boolean);
        e.addAttribute(QStringLiteral("docBrowser"), Type::Boolean);
        e.addAttribute(QStringLiteral("noticesFolder"), Type::Number);
        e.addAttribute(QStringLiteral("isNoticesSubfolder"), Type::Number);
        e.addAttribute(QStringLiteral("memoFolder"), Type::String);
        // parentFolder and folder are the two ends of one tree: "folder" is the list of
        // sub-folders, in spite of its singular name. Both ends nullify. If A holds B and C,
        // deleting A leaves B and C in the store with an empty parentFolder, and code that wants
        // the whole branch gone has to delete it itself. Nothing here forbids a folder that is its
        // own ancestor, so a walk along these links needs a limit such as Folder::maxFolderDepth.
        e.addRelationship(QStringLiteral("parentFolder"), Kind::ToOne, QStringLiteral("Folder"), QStringLiteral("folder"), Rule::Nullify);
        e.addRelationship(QStringLiteral("folder"), Kind::ToMany, QStringLiteral("Folder"), QStringLiteral("parentFolder"), Rule::Nullify);
        // Documents outlive their folder in the same way: their parentFolder is cleared and they
        // stay stored.
        e.addRelationship(QStringLiteral("documents"), Kind::ToMany, QStringLiteral("Document"), QStringLiteral("parentFolder"), Rule::Nullify);
        e.addRelationship(QStringLiteral("parentCategory"), Kind::ToOne, QStringLiteral("DocumentCategory"), QStringLiteral("folders"), Rule::Nullify);
    }
    {
        OVEntityDescription &e = model->addEntity(QStringLiteral("DocumentCategory"), QString(), false);
        if (withClasses)
            e.setFactory([] { return new DocumentCategory(); });
        e.addAttribute(QStringLiteral("categoryID"), Type::String);
        e.addIndex(QStringLiteral("categoryID"));
        e.addAttribute(QStringLiteral("categoryName"), Type::String);
        // Deleting a category keeps its folders, which then have no parentCategory. Their
        // parentCategoryID text stays as it was.
        e.addRelationship(QStringLiteral("folders"), Kind::ToMany, QStringLiteral("Folder"), QStringLiteral("parentCategory"), Rule::Nullify);
    }
    {
        OVEntityDescription &e = model->addEntity(QStringLiteral("OVNews"), QStringLiteral("BaseItem"), false);
        if (withClasses)
            e.setFactory([] { return new OVNews(); });
        e.addAttribute(QStringLiteral("newsEntryID"), Type::String);
        e.addAttribute(QStringLiteral("title"), Type::String);
        e.addAttribute(QStringLiteral("content"), Type::String);
        e.addAttribute(QStringLiteral("createdAt"), Type::Date);
        e.addAttribute(QStringLiteral("validFrom"), Type::Date);
        e.addAttribute(QStringLiteral("validTo"), Type::Date);
        e.addAttribute(QStringLiteral("sortOrder"), Type::Number);
        e.addAttribute(QStringLiteral("isFixed"), Type::Number);
        // To-many in spite of the singular name. News follow the pattern of Document: the versions
        // go with the news entry, and lastVersion is a separate link without an inverse that has
        // to be kept up by hand.
        e.addRelationship(QStringLiteral("newsVersion"), Kind::ToMany, QStringLiteral("OVNewsVersion"), QStringLiteral("news"), Rule::Cascade);
        e.addRelationship(QStringLiteral("lastVersion"), Kind::ToOne, QStringLiteral("OVNewsVersion"), QString(), Rule::Nullify);
    }
    {
        OVEntityDescription &e = model->addEntity(QStringLiteral("OVNewsVersion"), QString(), false);
        if (withClasses)
            e.setFactory([] { return new OVNewsVersion(); });
        e.addAttribute(QStringLiteral("ovUIID"), Type::String);
        e.addIndex(QStringLiteral("ovUIID"));
        // revision is text, so comparing two of them as they stand puts "10" before "9".
        e.addAttribute(QStringLiteral("revision"), Type::String);
        e.addAttribute(QStringLiteral("comment"), Type::String);
        e.addAttribute(QStringLiteral("createdAt"), Type::Date);
        e.addAttribute(QStringLiteral("fileName"), Type::String);
        e.addAttribute(QStringLiteral("fileGuid"), Type::String);
        e.addAttribute(QStringLiteral("fileHash"), Type::String);
        e.addAttribute(QStringLiteral("fileModifiedAt"), Type::Date);
        e.addAttribute(QStringLiteral("fileSize"), Type::Number);
        e.addAttribute(QStringLiteral("fileMimeType"), Type::String);
        e.addAttribute(QStringLiteral("fileLocation"), Type::String);
        e.addAttribute(QStringLiteral("downloadedAt"), Type::Date);
        e.addRelationship(QStringLiteral("news"), Kind::ToOne, QStringLiteral("OVNews"), QStringLiteral("newsVersion"), Rule::Nullify);
    }
    {
        OVEntityDescription &e = model->addEntity(QStringLiteral("Message"), QString(), false);
        if (withClasses)
            e.setFactory([] { return new Message(); });
        e.addAttribute(QStringLiteral("ovUIID"), Type::String);
        e.addIndex(QStringLiteral("ovUIID"));
        e.addAttribute(QStringLiteral("title"), Type::String);
        e.addAttribute(QStringLiteral("text"), Type::String);
        // A number here, while "type" in MessageAttachment is text.
        e.addAttribute(QStringLiteral("type"), Type::Number);
        e.addAttribute(QStringLiteral("timestamp"), Type::Date);
        e.addAttribute(QStringLiteral("created"), Type::Date);
        // Derived from timestamp by Message::sectionIdentifier and stored on first use. It has to
        // be a real attribute, because Message writes the finished key back under this name.
        e.addAttribute(QStringLiteral("sectionIdentifier"), Type::String);
        e.addAttribute(QStringLiteral("isNew"), Type::Number);
        e.addAttribute(QStringLiteral("isHidden"), Type::Number);
        // Attachments belong to one message and are deleted with it. Code that wants to keep an
        // attachment has to detach it before it deletes the message.
        e.addRelationship(QStringLiteral("attachments"), Kind::ToMany, QStringLiteral("MessageAttachment"), QStringLiteral("message"), Rule::Cascade);
    }
    {
        OVEntityDescription &e = model->addEntity(QStringLiteral("MessageAttachment"), QString(), false);
        if (withClasses)
            e.setFactory([] { return new MessageAttachment(); });
        // The identifier of an attachment is "guid", not "ovUIID" as in Message, and it has no
        // index.
        e.addAttribute(QStringLiteral("guid"), Type::String);
        e.addAttribute(QStringLiteral("type"), Type::String);
        e.addRelationship(QStringLiteral("message"), Kind::ToOne, QStringLiteral("Message"), QStringLiteral("attachments"), Rule::Nullify);
    }
    {
        // LinkListItem::updateLinkListItemWithDictionary also writes displayName, which is not in
        // this list because it comes from BaseItem. The same goes for the ovUIID that a new link
        // gets.
        OVEntityDescription &e = model->addEntity(QStringLiteral("LinkListItem"), QStringLiteral("BaseItem"), false);
        if (withClasses)
            e.setFactory([] { return new LinkListItem(); });
        e.addAttribute(QStringLiteral("linkEntryID"), Type::String);
        e.addAttribute(QStringLiteral("linkEntry"), Type::String);
        e.addAttribute(QStringLiteral("linkComment"), Type::String);
        e.addAttribute(QStringLiteral("state"), Type::String);
        e.addAttribute(QStringLiteral("openIn"), Type::String);
        e.addAttribute(QStringLiteral("section"), Type::String);
        e.addAttribute(QStringLiteral("homeTabURL"), Type::String);
        e.addAttribute(QStringLiteral("autoLogon"), Type::Number);
        e.addAttribute(QStringLiteral("autoSynch"), Type::Number);
        e.addAttribute(QStringLiteral("installDate"), Type::Date);
        e.addAttribute(QStringLiteral("expirationDate"), Type::Date);
        e.addAttribute(QStringLiteral("isIndexed"), Type::Boolean);
        e.addAttribute(QStringLiteral("searchResult"), Type::String);
    }
    {
        OVEntityDescription &e = model->addEntity(QStringLiteral("SystemFile"), QStringLiteral("BaseItem"), false);
        if (withClasses)
            e.setFactory([] { return new SystemFile(); });
        e.addAttribute(QStringLiteral("name"), Type::String);
        e.addAttribute(QStringLiteral("typeID"), Type::String);
        e.addAttribute(QStringLiteral("typeName"), Type::String);
        // The same version pattern as in Document and OVNews: owned versions that go with the
        // file, and a lastVersion that the model does not check against them.
        e.addRelationship(QStringLiteral("systemFileVersions"), Kind::ToMany, QStringLiteral("SystemFileVersion"), QStringLiteral("systemFile"), Rule::Cascade);
        e.addRelationship(QStringLiteral("lastVersion"), Kind::ToOne, QStringLiteral("SystemFileVersion"), QString(), Rule::Nullify);
    }
    {
        OVEntityDescription &e = model->addEntity(QStringLiteral("SystemFileVersion"), QString(), false);
        if (withClasses)
            e.setFactory([] { return new SystemFileVersion(); });
        e.addAttribute(QStringLiteral("ovUIID"), Type::String);
        e.addIndex(QStringLiteral("ovUIID"));
        e.addAttribute(QStringLiteral("versionID"), Type::String);
        e.addAttribute(QStringLiteral("createdAt"), Type::Date);
        e.addAttribute(QStringLiteral("fileGuid"), Type::String);
        e.addAttribute(QStringLiteral("fileHash"), Type::String);
        e.addAttribute(QStringLiteral("fileModifiedAt"), Type::Date);
        e.addAttribute(QStringLiteral("fileSize"), Type::Number);
        // The file name and MIME type have keys of their own here. OVNewsVersion calls the
        // matching values fileName and fileMimeType, so code cannot treat the two version entities
        // alike by key.
        e.addAttribute(QStringLiteral("fileSourceMimeType"), Type::String);
        e.addAttribute(QStringLiteral("fileSourceFileName"), Type::String);
        e.addRelationship(QStringLiteral("systemFile"), Kind::ToOne, QStringLiteral("SystemFile"), QStringLiteral("systemFileVersions"), Rule::Nullify);
    }
    {
        OVEntityDescription &e = model->addEntity(QStringLiteral("EReport"), QStringLiteral("BaseItem"), false);
        if (withClasses)
            e.setFactory([] { return new EReport(); });
        e.addAttribute(QStringLiteral("guid"), Type::String);
        e.addAttribute(QStringLiteral("serverPath"), Type::String);
        e.addAttribute(QStringLiteral("state"), Type::String);
        e.addAttribute(QStringLiteral("submittedDate"), Type::Date);
        e.addAttribute(QStringLiteral("fileHash"), Type::String);
        e.addAttribute(QStringLiteral("fileGuid"), Type::String);
        e.addAttribute(QStringLiteral("fileName"), Type::String);
        e.addAttribute(QStringLiteral("fileSize"), Type::Number);
        e.addAttribute(QStringLiteral("lastVersionId"), Type::String);
        e.addAttribute(QStringLiteral("userRemark"), Type::String);
        e.addAttribute(QStringLiteral("verticalScrollPosition_"), Type::Number);
        // A 64-bit count, so a transfer of 2 GiB (2147483648 bytes) or more does not overflow as
        // it would in a signed 32-bit number.
        e.addAttribute(QStringLiteral("transferredBytes_"), Type::Integer64);
        e.addAttribute(QStringLiteral("updateDate_"), Type::Date);
        e.addAttribute(QStringLiteral("isIndexed"), Type::Boolean);
        e.addAttribute(QStringLiteral("searchResult"), Type::String);
        // parent and children are the two ends of a tree of reports. Both nullify, so deleting a
        // report keeps its children and leaves them without a parent.
        e.addRelationship(QStringLiteral("parent"), Kind::ToOne, QStringLiteral("EReport"), QStringLiteral("children"), Rule::Nullify);
        e.addRelationship(QStringLiteral("children"), Kind::ToMany, QStringLiteral("EReport"), QStringLiteral("parent"), Rule::Nullify);
    }
    {
        // Stands alone: it has no relationships and no parent entity. Deleting an item therefore
        // touches nothing else, and the BaseItem keys such as displayName or ovUIID do not exist
        // for it.
        OVEntityDescription &e = model->addEntity(QStringLiteral("DeploymentItem"), QString(), false);
        if (withClasses)
            e.setFactory([] { return new DeploymentItem(); });
        e.addAttribute(QStringLiteral("appEntryID"), Type::String);
        e.addAttribute(QStringLiteral("appLink"), Type::String);
        e.addAttribute(QStringLiteral("appComment"), Type::String);
        e.addAttribute(QStringLiteral("bundleVersion"), Type::String);
        e.addAttribute(QStringLiteral("iconFile"), Type::String);
        e.addAttribute(QStringLiteral("iPadAppID"), Type::String);
        e.addAttribute(QStringLiteral("iPadAppTitle"), Type::String);
        e.addAttribute(QStringLiteral("iPadAppType"), Type::String);
        e.addAttribute(QStringLiteral("revisionNo"), Type::String);
        e.addAttribute(QStringLiteral("section"), Type::String);
        e.addAttribute(QStringLiteral("originalSection_"), Type::String);
        e.addAttribute(QStringLiteral("updateName"), Type::String);
        e.addAttribute(QStringLiteral("updateRuntime"), Type::String);
        e.addAttribute(QStringLiteral("state"), Type::String);
        e.addAttribute(QStringLiteral("searchResult"), Type::String);
        e.addAttribute(QStringLiteral("installDate"), Type::Date);
        e.addAttribute(QStringLiteral("modified"), Type::Date);
        e.addAttribute(QStringLiteral("installed"), Type::Number);
        e.addAttribute(QStringLiteral("isIndexed"), Type::Boolean);
    }
    {
        OVEntityDescription &e = model->addEntity(QStringLiteral("Briefing"), QString(), false);
        if (withClasses)
            e.setFactory([] { return new Briefing(); });
        e.addAttribute(QStringLiteral("ovID"), Type::String);
        e.addAttribute(QStringLiteral("guid"), Type::String);
        // Briefing is not derived from BaseItem, so displayName and downloadConfirmed are declared
        // here anew. Its identifier is "ovID", and a fetch of BaseItem objects does not find
        // briefings.
        e.addAttribute(QStringLiteral("displayName"), Type::String);
        e.addAttribute(QStringLiteral("flightID"), Type::String);
        e.addAttribute(QStringLiteral("scheduledTimeOfDeparture"), Type::Date);
        e.addAttribute(QStringLiteral("creationDate"), Type::Date);
        e.addAttribute(QStringLiteral("modificationDate"), Type::Date);
        e.addAttribute(QStringLiteral("serverPath"), Type::String);
        e.addAttribute(QStringLiteral("packageSize"), Type::Integer64);
        e.addAttribute(QStringLiteral("packageHash"), Type::String);
        e.addAttribute(QStringLiteral("updateDate_"), Type::Date);
        e.addAttribute(QStringLiteral("isActive_"), Type::Boolean);
        e.addAttribute(QStringLiteral("downloadedBytes_"), Type::Integer64);
        e.addAttribute(QStringLiteral("localURL_"), Type::String);
        e.addAttribute(QStringLiteral("state"), Type::String);
        e.addAttribute(QStringLiteral("stateChangeDate"), Type::Date);
        e.addAttribute(QStringLiteral("stateChangedByUser"), Type::String);
        e.addAttribute(QStringLiteral("receivedFrom_"), Type::String);
        e.addAttribute(QStringLiteral("origin_"), Type::String);
        e.addAttribute(QStringLiteral("briefingDefinitionId"), Type::String);
        e.addAttribute(QStringLiteral("revision"), Type::String);
        e.addAttribute(QStringLiteral("comment"), Type::String);
        // The key is spelled with a double U, and accessors have to use it exactly so.
        e.addAttribute(QStringLiteral("isUUpdate"), Type::Number);
        e.addAttribute(QStringLiteral("serverStatus"), Type::String);
        e.addAttribute(QStringLiteral("releasedOn"), Type::Date);
        e.addAttribute(QStringLiteral("downloadConfirmed"), Type::Date);
        e.addAttribute(QStringLiteral("peerStoreID"), Type::String);
        e.addAttribute(QStringLiteral("peerStoreOutOfSync"), Type::Boolean);
        e.addAttribute(QStringLiteral("isTraining"), Type::Boolean);
        // Ordered, so the sections keep the sequence in which they were put. Deleting a briefing
        // runs down two branches: here through the sections to their documents and the favourites
        // of those, and through arincEFF to its headers and its folder tree.
        e.addRelationship(QStringLiteral("sections"), Kind::OrderedToMany, QStringLiteral("BriefingSection"), QStringLiteral("briefing"), Rule::Cascade);
        // Cascade from the briefing, Nullify from the other end ("briefing_"): the briefing owns
        // the EFF, so deleting the EFF alone leaves the briefing in place.
        e.addRelationship(QStringLiteral("arincEFF"), Kind::ToOne, QStringLiteral("ArincEFF"), QStringLiteral("briefing_"), Rule::Cascade);
        // Description and definition can be shared by several briefings, so deleting one briefing
        // must not delete them. Nullify only takes the briefing out of their lists.
        e.addRelationship(QStringLiteral("briefingDescription"), Kind::ToOne, QStringLiteral("BriefingDescription"), QStringLiteral("briefings"), Rule::Nullify);
        e.addRelationship(QStringLiteral("briefingDefinition"), Kind::ToOne, QStringLiteral("BriefingDefinition"), QStringLiteral("briefings"), Rule::Nullify);
        // Both ends lead to Briefing: a merged briefing lists its sources in order in
        // mergedFromBriefings, and each source can name a single mergedBriefing. If C was merged
        // from A and B, deleting C leaves A and B with an empty mergedBriefing, and deleting A
        // just shortens C's list.
        e.addRelationship(QStringLiteral("mergedBriefing"), Kind::ToOne, QStringLiteral("Briefing"), QStringLiteral("mergedFromBriefings"), Rule::Nullify);
        e.addRelationship(QStringLiteral("mergedFromBriefings"), Kind::OrderedToMany, QStringLiteral("Briefing"), QStringLiteral("mergedBriefing"), Rule::Nullify);
    }
    {
        OVEntityDescription &e = model->addEntity(QStringLiteral("BriefingDescription"), QString(), false);
        if (withClasses)
            e.setFactory([] { return new BriefingDescription(); });
        e.addAttribute(QStringLiteral("ovID"), Type::String);
        e.addAttribute(QStringLiteral("sortOrder"), Type::Number);
        e.addAttribute(QStringLiteral("isHidden"), Type::Number);
        e.addAttribute(QStringLiteral("isMaster"), Type::Number);
        e.addAttribute(QStringLiteral("ofpWarningShown"), Type::Number);
        e.addAttribute(QStringLiteral("masterUser"), Type::String);
        e.addAttribute(QStringLiteral("updatedDate"), Type::Date);
        e.addRelationship(QStringLiteral("briefings"), Kind::ToMany, QStringLiteral("Briefing"), QStringLiteral("briefingDescription"), Rule::Nullify);
        // No inverse, and the model does not require that the current briefing is one of
        // briefings. Code that moves a briefing to another description has to look after
        // currentBriefing as well.
        e.addRelationship(QStringLiteral("currentBriefing"), Kind::ToOne, QStringLiteral("Briefing"), QString(), Rule::Nullify);
    }
    {
        OVEntityDescription &e = model->addEntity(QStringLiteral("BriefingDefinition"), QString(), false);
        if (withClasses)
            e.setFactory([] { return new BriefingDefinition(); });
        e.addAttribute(QStringLiteral("ovID"), Type::String);
        e.addAttribute(QStringLiteral("versionGuid"), Type::String);
        e.addAttribute(QStringLiteral("displayName"), Type::String);
        e.addAttribute(QStringLiteral("creationDate"), Type::Date);
        e.addAttribute(QStringLiteral("modificationDate"), Type::Date);
        e.addAttribute(QStringLiteral("serverPath"), Type::String);
        e.addAttribute(QStringLiteral("packageSize"), Type::Integer64);
        e.addAttribute(QStringLiteral("packageHash"), Type::String);
        e.addAttribute(QStringLiteral("isHidden"), Type::Number);
        // A Double here, although "updateDate_" is a Date in Briefing and in EReport. Code shared
        // between them has to treat this one as a number.
        e.addAttribute(QStringLiteral("updateDate_"), Type::Double);
        e.addAttribute(QStringLiteral("isActive_"), Type::Boolean);
        e.addAttribute(QStringLiteral("downloadedBytes_"), Type::Integer64);
        e.addAttribute(QStringLiteral("localURL_"), Type::String);
        e.addAttribute(QStringLiteral("peerStoreID"), Type::String);
        // The definition owns its mapping: deleting it removes the groups, and through them their
        // sections, files and topics. The briefings that used it stay, with an empty
        // briefingDefinition.
        e.addRelationship(QStringLiteral("mappingGroups"), Kind::OrderedToMany, QStringLiteral("ArincMappingGroup"), QStringLiteral("briefingDefinition_"), Rule::Cascade);
        e.addRelationship(QStringLiteral("briefings"), Kind::ToMany, QStringLiteral("Briefing"), QStringLiteral("briefingDefinition"), Rule::Nullify);
    }
    {
        OVEntityDescription &e = model->addEntity(QStringLiteral("BriefingSection"), QString(), false);
        if (withClasses)
            e.setFactory([] { return new BriefingSection(); });
        e.addAttribute(QStringLiteral("openedPage"), Type::Number);
        e.addAttribute(QStringLiteral("verticalScrollPosition"), Type::Number);
        e.addAttribute(QStringLiteral("searchResult"), Type::String);
        e.addRelationship(QStringLiteral("briefing"), Kind::ToOne, QStringLiteral("Briefing"), QStringLiteral("sections"), Rule::Nullify);
        // Not ordered, unlike the sections of a briefing. Whoever lists the documents has to sort
        // them by a value of their own and cannot rely on the order in which they were added.
        e.addRelationship(QStringLiteral("documents"), Kind::ToMany, QStringLiteral("BriefingDocument"), QStringLiteral("section"), Rule::Cascade);
        // A section only refers to the mapping it was built from. Deleting a section leaves the
        // mapping, which other briefings may use too.
        e.addRelationship(QStringLiteral("mappingSection"), Kind::ToOne, QStringLiteral("ArincMappingSection"), QStringLiteral("briefingSections"), Rule::Nullify);
    }
    {
        OVEntityDescription &e = model->addEntity(QStringLiteral("BriefingDocument"), QString(), false);
        if (withClasses)
            e.setFactory([] { return new BriefingDocument(); });
        e.addAttribute(QStringLiteral("ovUIID"), Type::String);
        e.addIndex(QStringLiteral("ovUIID"));
        // The note, the flags and the dates sit here and not in ArincDocument. Since several
        // briefing documents can point to one ArincDocument, each of them keeps its own values.
        e.addAttribute(QStringLiteral("note"), Type::String);
        e.addAttribute(QStringLiteral("isDirty"), Type::Number);
        e.addAttribute(QStringLiteral("isFavorite"), Type::Number);
        e.addAttribute(QStringLiteral("isImportant"), Type::Number);
        e.addAttribute(QStringLiteral("lastOpenDate"), Type::Date);
        e.addAttribute(QStringLiteral("modifiedDate"), Type::Date);
        e.addAttribute(QStringLiteral("peerStoreID"), Type::String);
        e.addRelationship(QStringLiteral("section"), Kind::ToOne, QStringLiteral("BriefingSection"), QStringLiteral("documents"), Rule::Nullify);
        // Nullify on both sides: the two documents are deleted independently, so arincDocument can
        // be empty and has to be checked before use.
        e.addRelationship(QStringLiteral("arincDocument"), Kind::ToOne, QStringLiteral("ArincDocument"), QStringLiteral("briefingDocuments"), Rule::Nullify);
        e.addRelationship(QStringLiteral("briefingDocumentFavorites"), Kind::ToMany, QStringLiteral("BriefingDocumentFavorite"), QStringLiteral("briefingDocument"), Rule::Cascade);
        // A direct link to one favourite, with no inverse. The model does not make sure that it is
        // also in briefingDocumentFavorites, the list that decides what is deleted along with the
        // document.
        e.addRelationship(QStringLiteral("documentFavorite"), Kind::ToOne, QStringLiteral("BriefingDocumentFavorite"), QString(), Rule::Nullify);
    }
    {
        OVEntityDescription &e = model->addEntity(QStringLiteral("ArincEFF"), QString(), false);
        if (withClasses)
            e.setFactory([] { return new ArincEFF(); });
        e.addAttribute(QStringLiteral("fullPackage"), Type::Number);
        e.addAttribute(QStringLiteral("previousTimestamp"), Type::Date);
        e.addAttribute(QStringLiteral("state"), Type::String);
        e.addAttribute(QStringLiteral("templateReference"), Type::String);
        e.addRelationship(QStringLiteral("m633Header"), Kind::ToOne, QStringLiteral("ArincM633Header"), QStringLiteral("eff"), Rule::Cascade);
        e.addRelationship(QStringLiteral("m633SupplementaryHeader"), Kind::ToOne, QStringLiteral("ArincM633SupplementaryHeader"), QStringLiteral("eff"), Rule::Cascade);
        // There are two links to ArincSubFolder, and they differ in ownership. subFolder, with the
        // inverse eff, is a single folder that is deleted with the EFF, along with everything
        // below it. subFolders_ further down, with the inverse eff_, only refers to folders: they
        // survive and lose their eff_. Mixing up the two changes what a delete removes.
        e.addRelationship(QStringLiteral("subFolder"), Kind::ToOne, QStringLiteral("ArincSubFolder"), QStringLiteral("eff"), Rule::Cascade);
        e.addRelationship(QStringLiteral("briefing_"), Kind::ToOne, QStringLiteral("Briefing"), QStringLiteral("arincEFF"), Rule::Nullify);
        e.addRelationship(QStringLiteral("subFolders_"), Kind::ToMany, QStringLiteral("ArincSubFolder"), QStringLiteral("eff_"), Rule::Nullify);
    }
    {
        OVEntityDescription &e = model->addEntity(QStringLiteral("ArincM633Header"), QString(), false);
        if (withClasses)
            e.setFactory([] { return new ArincM633Header(); });
        e.addAttribute(QStringLiteral("timestamp"), Type::Date);
        // The only Decimal in the model. A binary floating-point number cannot hold a value such
        // as 2.1 exactly, so comparing it with one needs care.
        e.addAttribute(QStringLiteral("versionNumber"), Type::Decimal);
        e.addRelationship(QStringLiteral("eff"), Kind::ToOne, QStringLiteral("ArincEFF"), QStringLiteral("m633Header"), Rule::Nullify);
    }
    {
        OVEntityDescription &e = model->addEntity(QStringLiteral("ArincM633SupplementaryHeader"), QString(), false);
        if (withClasses)
            e.setFactory([] { return new ArincM633SupplementaryHeader(); });
        // This entity has no attributes and only joins the aircraft and the flight to the EFF.
        // Both are deleted with it, and it is deleted with the EFF in turn, so the three live
        // exactly as long as their owner unless they are deleted on their own.
        e.addRelationship(QStringLiteral("aircraft"), Kind::ToOne, QStringLiteral("ArincAircraft"), QStringLiteral("header"), Rule::Cascade);
        e.addRelationship(QStringLiteral("flight"), Kind::ToOne, QStringLiteral("ArincFlight"), QStringLiteral("header"), Rule::Cascade);
        e.addRelationship(QStringLiteral("eff"), Kind::ToOne, QStringLiteral("ArincEFF"), QStringLiteral("m633SupplementaryHeader"), Rule::Nullify);
    }
    {
        OVEntityDescription &e = model->addEntity(QStringLiteral("ArincFlight"), QString(), false);
        if (withClasses)
            e.setFactory([] { return new ArincFlight(); });
        e.addAttribute(QStringLiteral("flightOriginDate"), Type::Date);
        // Briefing has a scheduledTimeOfDeparture too. The two are stored apart, and a change to
        // one does not reach the other.
        e.addAttribute(QStringLiteral("scheduledTimeOfDeparture"), Type::Date);
        e.addAttribute(QStringLiteral("nestedXml_"), Type::String);
        e.addRelationship(QStringLiteral("header"), Kind::ToOne, QStringLiteral("ArincM633SupplementaryHeader"), QStringLiteral("flight"), Rule::Nullify);
    }
    {
        OVEntityDescription &e = model->addEntity(QStringLiteral("ArincAircraft"), QString(), false);
        if (withClasses)
            e.setFactory([] { return new ArincAircraft(); });
        e.addAttribute(QStringLiteral("aircraftRegistration"), Type::String);
        e.addAttribute(QStringLiteral("nestedXml_"), Type::String);
        e.addRelationship(QStringLiteral("header"), Kind::ToOne, QStringLiteral("ArincM633SupplementaryHeader"), QStringLiteral("aircraft"), Rule::Nullify);
    }
    {
        OVEntityDescription &e = model->addEntity(QStringLiteral("ArincSubFolder"), QString(), false);
        if (withClasses)
            e.setFactory([] { return new ArincSubFolder(); });
        e.addAttribute(QStringLiteral("title"), Type::String);
        // The type is what separates the versions: a version 14 store holds text, a version 15
        // store a number. "MappingModel14_15" converts each value with transformStringNSNumber on
        // the way. The "changed" attribute of ArincDocument is text in both versions and needs no
        // conversion.
        e.addAttribute(QStringLiteral("changed"), version >= 15 ? Type::Number : Type::String);
        e.addAttribute(QStringLiteral("activeDocument"), Type::String);
        e.addAttribute(QStringLiteral("mandatory"), Type::Number);
        e.addAttribute(QStringLiteral("constraint"), Type::String);
        e.addAttribute(QStringLiteral("documentActivatable"), Type::Number);
        e.addAttribute(QStringLiteral("resetContraint"), Type::Number);
        e.addAttribute(QStringLiteral("resetReadStatus"), Type::Number);
        e.addAttribute(QStringLiteral("transferPending"), Type::Number);
        // A changed text outside the known values, kept so that it goes back to the operator.
        if (version >= 15)
            e.addAttribute(QStringLiteral("changedText_"), Type::String);
        // Topics have no way back to their folder, yet they are deleted with it. A topic object
        // must therefore belong to a single owner: shared by two folders, it would vanish from
        // both when the first is deleted.
        e.addRelationship(QStringLiteral("topics"), Kind::OrderedToMany, QStringLiteral("ArincTopic"), QString(), Rule::Cascade);
        e.addRelationship(QStringLiteral("documents"), Kind::OrderedToMany, QStringLiteral("ArincDocument"), QStringLiteral("subFolder"), Rule::Cascade);
        // Cascades down the tree, unlike the sub-folders of Folder: deleting one folder removes
        // every folder below it with its documents and topics. Deleting a sub-folder does not
        // touch its parent.
        e.addRelationship(QStringLiteral("subFolders"), Kind::OrderedToMany, QStringLiteral("ArincSubFolder"), QStringLiteral("parentFolder"), Rule::Cascade);
        e.addRelationship(QStringLiteral("parentFolder"), Kind::ToOne, QStringLiteral("ArincSubFolder"), QStringLiteral("subFolders"), Rule::Nullify);
        // Filled for the folder that the EFF holds in subFolder. A nested folder reaches its EFF
        // by following parentFolder upwards.
        e.addRelationship(QStringLiteral("eff"), Kind::ToOne, QStringLiteral("ArincEFF"), QStringLiteral("subFolder"), Rule::Nullify);
        e.addRelationship(QStringLiteral("eff_"), Kind::ToOne, QStringLiteral("ArincEFF"), QStringLiteral("subFolders_"), Rule::Nullify);
    }
    {
        // The parent of ArincDocument, but with a factory of its own, because plain objects of it
        // are in use as comment documents. A fetch that includes derived entities can thus return
        // both kinds.
        OVEntityDescription &e = model->addEntity(QStringLiteral("ArincBaseDocument"), QString(), false);
        if (withClasses)
            e.setFactory([] { return new ArincBaseDocument(); });
        e.addAttribute(QStringLiteral("id"), Type::String);
        e.addAttribute(QStringLiteral("type"), Type::String);
        e.addAttribute(QStringLiteral("file"), Type::String);
        e.addRelationship(QStringLiteral("parameters"), Kind::ToMany, QStringLiteral("ArincParameter"), QStringLiteral("document"), Rule::Cascade);
        e.addRelationship(QStringLiteral("parameterFile"), Kind::ToOne, QStringLiteral("ArincParameterFile"), QStringLiteral("document"), Rule::Cascade);
        e.addRelationship(QStringLiteral("signatures"), Kind::ToMany, QStringLiteral("ArincSignature"), QStringLiteral("document"), Rule::Cascade);
        // A to-one link that cascades and has no inverse: the topic goes with the document. As
        // with the folder topics, it must not be shared between documents.
        e.addRelationship(QStringLiteral("topic"), Kind::ToOne, QStringLiteral("ArincTopic"), QString(), Rule::Cascade);
    }
    {
        // Inherits id, type and file as well as the parameters, signatures and topic, together
        // with their cascade rules. Deleting an ArincDocument therefore removes those too, though
        // they are not mentioned in this block.
        OVEntityDescription &e = model->addEntity(QStringLiteral("ArincDocument"), QStringLiteral("ArincBaseDocument"), false);
        if (withClasses)
            e.setFactory([] { return new ArincDocument(); });
        e.addAttribute(QStringLiteral("title"), Type::String);
        e.addAttribute(QStringLiteral("priority"), Type::Number);
        e.addAttribute(QStringLiteral("application"), Type::String);
        e.addAttribute(QStringLiteral("mandatory"), Type::Number);
        e.addAttribute(QStringLiteral("constraint"), Type::String);
        e.addAttribute(QStringLiteral("captainOnly"), Type::Number);
        e.addAttribute(QStringLiteral("originalDateTime"), Type::Date);
        e.addAttribute(QStringLiteral("updateDateTime"), Type::Date);
        e.addAttribute(QStringLiteral("expectedUpdateAt"), Type::Date);
        // Stored as a date, so it is a point in time and can be compared with the clock directly;
        // it is not a number of seconds.
        e.addAttribute(QStringLiteral("timeToLive"), Type::Date);
        e.addAttribute(QStringLiteral("status"), Type::String);
        e.addAttribute(QStringLiteral("preliminary"), Type::Number);
        e.addAttribute(QStringLiteral("changed"), Type::String);
        e.addAttribute(QStringLiteral("authorProfile"), Type::String);
        e.addAttribute(QStringLiteral("authorName"), Type::String);
        e.addAttribute(QStringLiteral("displayModel"), Type::String);
        e.addAttribute(QStringLiteral("transferPending"), Type::Number);
        // Two dates under similar names: this key ends in an underscore, while the one for syncing
        // does not. They are independent values.
        e.addAttribute(QStringLiteral("fileModificationDate_"), Type::Date);
        e.addAttribute(QStringLiteral("syncModificationDate"), Type::Date);
        e.addAttribute(QStringLiteral("peerStoreID"), Type::String);
        // The targets are plain base documents, owned by this one and deleted with it. They have
        // no link back, so the document they comment on can only be found from this side.
        e.addRelationship(QStringLiteral("commentDocuments"), Kind::ToMany, QStringLiteral("ArincBaseDocument"), QString(), Rule::Cascade);
        e.addRelationship(QStringLiteral("subFolder"), Kind::ToOne, QStringLiteral("ArincSubFolder"), QStringLiteral("documents"), Rule::Nullify);
        // Deleting the document keeps the briefing documents that show it, with their notes and
        // flags; only their arincDocument becomes empty.
        e.addRelationship(QStringLiteral("briefingDocuments"), Kind::ToMany, QStringLiteral("BriefingDocument"), QStringLiteral("arincDocument"), Rule::Nullify);
    }
    {
        OVEntityDescription &e = model->addEntity(QStringLiteral("ArincParameter"), QString(), false);
        if (withClasses)
            e.setFactory([] { return new ArincParameter(); });
        // Nothing here makes a key unique within a document, and the parameters are unordered.
        // Code that looks up a key has to decide what to do when it finds two.
        e.addAttribute(QStringLiteral("key"), Type::String);
        e.addAttribute(QStringLiteral("value"), Type::String);
        e.addRelationship(QStringLiteral("document"), Kind::ToOne, QStringLiteral("ArincBaseDocument"), QStringLiteral("parameters"), Rule::Nullify);
    }
    {
        OVEntityDescription &e = model->addEntity(QStringLiteral("ArincParameterFile"), QString(), false);
        if (withClasses)
            e.setFactory([] { return new ArincParameterFile(); });
        e.addAttribute(QStringLiteral("file"), Type::String);
        // The inverse is to-one as well, so a document has at most one parameter file, while it
        // can have many parameters.
        e.addRelationship(QStringLiteral("document"), Kind::ToOne, QStringLiteral("ArincBaseDocument"), QStringLiteral("parameterFile"), Rule::Nullify);
    }
    {
        OVEntityDescription &e = model->addEntity(QStringLiteral("ArincTopic"), QString(), false);
        if (withClasses)
            e.setFactory([] { return new ArincTopic(); });
        // No relationship leads from a topic to its owner, which may be a folder or a document.
        // Code that needs the owner has to start there.
        e.addAttribute(QStringLiteral("name"), Type::String);
        e.addAttribute(QStringLiteral("text_"), Type::String);
    }
    {
        OVEntityDescription &e = model->addEntity(QStringLiteral("ArincSignature"), QString(), false);
        if (withClasses)
            e.setFactory([] { return new ArincSignature(); });
        e.addAttribute(QStringLiteral("timestamp"), Type::Date);
        e.addAttribute(QStringLiteral("type"), Type::String);
        // legalSign and simpleSign are both optional to-one links. The model does not demand that
        // exactly one is filled, so a reader has to check each for null. Whichever is there is
        // deleted with the signature.
        e.addRelationship(QStringLiteral("legalSign"), Kind::ToOne, QStringLiteral("ArincLegalSign"), QStringLiteral("signature"), Rule::Cascade);
        e.addRelationship(QStringLiteral("simpleSign"), Kind::ToOne, QStringLiteral("ArincSimpleSign"), QStringLiteral("signature"), Rule::Cascade);
        e.addRelationship(QStringLiteral("document"), Kind::ToOne, QStringLiteral("ArincBaseDocument"), QStringLiteral("signatures"), Rule::Nullify);
    }
    {
        OVEntityDescription &e = model->addEntity(QStringLiteral("ArincLegalSign"), QString(), false);
        if (withClasses)
            e.setFactory([] { return new ArincLegalSign(); });
        e.addAttribute(QStringLiteral("cert"), Type::String);
        // ArincSimpleSign has a digest of its own under the same key; what differs is that this
        // entity carries cert and the other one userID.
        e.addAttribute(QStringLiteral("digest"), Type::String);
        e.addRelationship(QStringLiteral("signature"), Kind::ToOne, QStringLiteral("ArincSignature"), QStringLiteral("legalSign"), Rule::Nullify);
    }
    {
        OVEntityDescription &e = model->addEntity(QStringLiteral("ArincSimpleSign"), QString(), false);
        if (withClasses)
            e.setFactory([] { return new ArincSimpleSign(); });
        e.addAttribute(QStringLiteral("digest"), Type::String);
        e.addAttribute(QStringLiteral("userID"), Type::String);
        e.addRelationship(QStringLiteral("signature"), Kind::ToOne, QStringLiteral("ArincSignature"), QStringLiteral("simpleSign"), Rule::Nullify);
    }
    {
        OVEntityDescription &e = model->addEntity(QStringLiteral("ArincMappingGroup"), QString(), false);
        if (withClasses)
            e.setFactory([] { return new ArincMappingGroup(); });
        e.addAttribute(QStringLiteral("groupID"), Type::Number);
        e.addAttribute(QStringLiteral("name"), Type::String);
        // The order of the sections is kept. A group owns them, as the definition owns the group,
        // so one delete at the top clears the whole mapping.
        e.addRelationship(QStringLiteral("sections"), Kind::OrderedToMany, QStringLiteral("ArincMappingSection"), QStringLiteral("group"), Rule::Cascade);
        e.addRelationship(QStringLiteral("briefingDefinition_"), Kind::ToOne, QStringLiteral("BriefingDefinition"), QStringLiteral("mappingGroups"), Rule::Nullify);
    }
    {
        OVEntityDescription &e = model->addEntity(QStringLiteral("ArincMappingSection"), QString(), false);
        if (withClasses)
            e.setFactory([] { return new ArincMappingSection(); });
        e.addAttribute(QStringLiteral("sectionID"), Type::Number);
        e.addAttribute(QStringLiteral("name"), Type::String);
        e.addAttribute(QStringLiteral("filename"), Type::String);
        e.addAttribute(QStringLiteral("type"), Type::String);
        e.addAttribute(QStringLiteral("ovViewer"), Type::String);
        e.addRelationship(QStringLiteral("files"), Kind::OrderedToMany, QStringLiteral("ArincMappingSectionFile"), QStringLiteral("section"), Rule::Cascade);
        e.addRelationship(QStringLiteral("topics"), Kind::OrderedToMany, QStringLiteral("ArincMappingTopic"), QStringLiteral("section"), Rule::Cascade);
        e.addRelationship(QStringLiteral("group"), Kind::ToOne, QStringLiteral("ArincMappingGroup"), QStringLiteral("sections"), Rule::Nullify);
        // Sections of existing briefings refer to this mapping section without being owned by it.
        // Deleting the mapping leaves them in the store with an empty mappingSection, which their
        // readers have to expect.
        e.addRelationship(QStringLiteral("briefingSections"), Kind::ToMany, QStringLiteral("BriefingSection"), QStringLiteral("mappingSection"), Rule::Nullify);
    }
    {
        OVEntityDescription &e = model->addEntity(QStringLiteral("ArincMappingTopic"), QString(), false);
        if (withClasses)
            e.setFactory([] { return new ArincMappingTopic(); });
        e.addAttribute(QStringLiteral("name"), Type::String);
        // Unlike ArincTopic, a mapping topic knows its section, so it can be followed upwards to
        // the group and the definition.
        e.addRelationship(QStringLiteral("section"), Kind::ToOne, QStringLiteral("ArincMappingSection"), QStringLiteral("topics"), Rule::Nullify);
    }
    {
        OVEntityDescription &e = model->addEntity(QStringLiteral("ArincMappingSectionFile"), QString(), false);
        if (withClasses)
            e.setFactory([] { return new ArincMappingSectionFile(); });
        e.addAttribute(QStringLiteral("name"), Type::String);
        e.addAttribute(QStringLiteral("type"), Type::String);
        // Deleting a single file takes it out of the section's ordered list and leaves the
        // section.
        e.addRelationship(QStringLiteral("section"), Kind::ToOne, QStringLiteral("ArincMappingSection"), QStringLiteral("files"), Rule::Nullify);
    }
    OVError error;
    // Has to come after the last entity, because relationships name their targets by text and
    // often before the target is added: BaseItem refers to Favorite, which follows it. An error
    // here means that the description above contradicts itself, which no user action can mend, so
    // qFatal ends the program with the reason in its message.
    if (!model->finalize(&error))
        qFatal("The object model is broken: %s", qPrintable(error.description()));
    return model;
}

std::shared_ptr<OVManagedObjectModel> OVDatastoreModel::currentModel()
{
    static std::once_flag once;
    static std::shared_ptr<OVManagedObjectModel> model;
    // Built on the first call and then shared: every caller gets the same object, so a change to
    // it would be seen by all. call_once makes threads that arrive during the first call wait
    // until the model is complete. The lambda needs no capture since both variables are static.
    std::call_once(once, [] { model = makeModel(15, true); });
    return model;
}

std::vector<std::shared_ptr<OVManagedObjectModel>> OVDatastoreModel::allModels()
{
    static std::once_flag once;
    static std::shared_ptr<OVManagedObjectModel> older;
    // Version 14 is built without factories because it serves to recognise and read an old store,
    // not to hand out entity objects. It is built on the first call here, so a program that never
    // asks for all the models does not pay for it.
    std::call_once(once, [] { older = makeModel(14, false); });
    // The vector is new on each call, but the models in it are the shared ones. A further version
    // has to be added to this list, or the migration will not find a source model for its stores.
    return {currentModel(), older};
}
