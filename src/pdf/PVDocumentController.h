#pragma once

#include "pdf/PVReaderModes.h"

#include <QMarginsF>
#include <QObject>
#include <QSizeF>

#include <memory>

class PVDocument;

// The reading of one document, without widgets: the modes and settings of the reading surface
// and the policy for saving changed marks. A reader screen owns one, reads it where it lays out,
// renders and handles touches, and follows its signals. Main thread only.
class PVDocumentController : public QObject
{
    Q_OBJECT
public:
    explicit PVDocumentController(QObject *parent = nullptr);
    ~PVDocumentController() override;

    QMarginsF margin() const { return m_margin; }
    void setMargin(const QMarginsF &margin) { m_margin = margin; }
    QSizeF padding() const { return m_padding; }
    void setPadding(const QSizeF &padding) { m_padding = padding; }
    double pagePadding() const { return m_pagePadding; }
    void setPagePadding(double padding) { m_pagePadding = padding; }
    PVScrollDirection scrollDirection() const { return m_scrollDirection; }
    void setScrollDirection(PVScrollDirection direction) { m_scrollDirection = direction; }
    bool isDoublePageModeOnFirstPage() const { return m_doublePageModeOnFirstPage; }
    void setDoublePageModeOnFirstPage(bool on) { m_doublePageModeOnFirstPage = on; }
    bool isFitToWidthEnabled() const { return m_fitToWidthEnabled; }
    void setFitToWidthEnabled(bool on) { m_fitToWidthEnabled = on; }
    bool fixedVerticalPositionForFitToWidthEnabledMode() const { return m_fixedVerticalPositionForFitToWidth; }
    void setFixedVerticalPositionForFitToWidthEnabledMode(bool on) { m_fixedVerticalPositionForFitToWidth = on; }
    bool isZoomingSmallDocumentsEnabled() const { return m_zoomingSmallDocumentsEnabled; }
    void setZoomingSmallDocumentsEnabled(bool on) { m_zoomingSmallDocumentsEnabled = on; }
    double minimumZoomScale() const { return m_minimumZoomScale; }
    void setMinimumZoomScale(double scale) { m_minimumZoomScale = scale; }
    double maximumZoomScale() const { return m_maximumZoomScale; }
    void setMaximumZoomScale(double scale) { m_maximumZoomScale = scale; }
    bool isSmartZoomEnabled() const { return m_smartZoomEnabled; }
    void setSmartZoomEnabled(bool on) { m_smartZoomEnabled = on; }
    bool isShadowEnabled() const { return m_shadowEnabled; }
    void setShadowEnabled(bool on) { m_shadowEnabled = on; }
    bool isScrollOnTapPageEndEnabled() const { return m_scrollOnTapPageEndEnabled; }
    void setScrollOnTapPageEndEnabled(bool on) { m_scrollOnTapPageEndEnabled = on; }
    bool isScrollOnTapPageEndAnimationEnabled() const { return m_scrollOnTapPageEndAnimationEnabled; }
    void setScrollOnTapPageEndAnimationEnabled(bool on) { m_scrollOnTapPageEndAnimationEnabled = on; }
    double scrollOnTapPageEndMargin() const { return m_scrollOnTapPageEndMargin; }
    void setScrollOnTapPageEndMargin(double margin) { m_scrollOnTapPageEndMargin = margin; }
    bool internalTapGesturesEnabled() const { return m_internalTapGesturesEnabled; }
    void setInternalTapGesturesEnabled(bool on) { m_internalTapGesturesEnabled = on; }
    bool twoFingerZoomDuringDrawingEnabled() const { return m_twoFingerZoomDuringDrawingEnabled; }
    void setTwoFingerZoomDuringDrawingEnabled(bool on) { m_twoFingerZoomDuringDrawingEnabled = on; }
    // While the view is locked, two fingers still move the pages (one finger draws).
    bool isTwoFingerScrollModeEnabled() const { return m_twoFingerScrollModeEnabled; }
    void setTwoFingerScrollModeEnabled(bool on) { m_twoFingerScrollModeEnabled = on; }
    // A long press on a picture of the page (no word under it) selects the picture.
    bool isImageSelectionEnabled() const { return m_imageSelectionEnabled; }
    void setImageSelectionEnabled(bool on) { m_imageSelectionEnabled = on; }
    // A long press on empty page space offers the new-annotation menu.
    bool isCreateAnnotationMenuEnabled() const { return m_createAnnotationMenuEnabled; }
    void setCreateAnnotationMenuEnabled(bool on) { m_createAnnotationMenuEnabled = on; }
    // A mark the crew has just made is selected and shows its menu (a text box goes on being typed in).
    bool showAnnotationMenuAfterCreation() const { return m_showAnnotationMenuAfterCreation; }
    void setShowAnnotationMenuAfterCreation(bool on) { m_showAnnotationMenuAfterCreation = on; }
    // Seconds over which a mark's view fades in as it comes and out as it goes; at 0.01 or less
    // views come and go at once.
    double annotationAnimationDuration() const { return m_annotationAnimationDuration; }
    void setAnnotationAnimationDuration(double seconds) { m_annotationAnimationDuration = seconds; }
    bool isPasswordDialogEnabled() const { return m_passwordDialogEnabled; }
    void setPasswordDialogEnabled(bool on) { m_passwordDialogEnabled = on; }
    PVRenderingMode renderingMode() const { return m_renderingMode; }
    void setRenderingMode(PVRenderingMode mode) { m_renderingMode = mode; }
    bool isRenderAnimationEnabled() const { return m_renderAnimationEnabled; }
    void setRenderAnimationEnabled(bool on) { m_renderAnimationEnabled = on; }
    PVHUDViewMode HUDViewMode() const { return m_HUDViewMode; }
    void setHUDViewMode(PVHUDViewMode mode) { m_HUDViewMode = mode; }
    // Until the built-in web view comes, links ask as with Ask.
    PVLinkAction linkAction() const { return m_linkAction; }
    void setLinkAction(PVLinkAction action) { m_linkAction = action; }
    // Fade by default; with Slide the navigation bar slides out and in.
    PVHUDViewAnimation HUDViewAnimation() const { return m_HUDViewAnimation; }
    void setHUDViewAnimation(PVHUDViewAnimation animation) { m_HUDViewAnimation = animation; }
    double pageLabelDistance() const { return m_pageLabelDistance; }
    void setPageLabelDistance(double distance) { m_pageLabelDistance = distance; }
    PVPageMode pageMode() const { return m_pageMode; }
    void setPageMode(PVPageMode mode);
    // Continuous scroll and page curl come with their own content controllers; until then every
    // transition pages.
    PVPageTransition pageTransition() const { return m_pageTransition; }
    void setPageTransition(PVPageTransition transition);

    // Saves the document's changed marks unless its save mode is off; the document reports a
    // failure itself (and keeps the marks dirty).
    static void saveChangedAnnotations(const std::shared_ptr<PVDocument> &document);

Q_SIGNALS:
    void pageModeChanged();
    void pageTransitionChanged();

private:
    QMarginsF m_margin;
    QSizeF m_padding;
    double m_pagePadding = 20;
    PVScrollDirection m_scrollDirection = PVScrollDirection::Horizontal;
    bool m_doublePageModeOnFirstPage = false;
    bool m_fitToWidthEnabled = false;
    bool m_fixedVerticalPositionForFitToWidth = false;
    bool m_zoomingSmallDocumentsEnabled = true;
    double m_minimumZoomScale = 1;
    double m_maximumZoomScale = 10;
    bool m_smartZoomEnabled = true;
    bool m_shadowEnabled = true;
    bool m_scrollOnTapPageEndEnabled = true;
    bool m_scrollOnTapPageEndAnimationEnabled = true;
    double m_scrollOnTapPageEndMargin = 60;
    bool m_internalTapGesturesEnabled = true;
    bool m_twoFingerZoomDuringDrawingEnabled = false;
    bool m_twoFingerScrollModeEnabled = false;
    bool m_imageSelectionEnabled = true;
    bool m_createAnnotationMenuEnabled = true;
    bool m_showAnnotationMenuAfterCreation = false;
    double m_annotationAnimationDuration = 0.25;
    bool m_passwordDialogEnabled = true;
    PVRenderingMode m_renderingMode = PVRenderingMode::ThumbnailThenFull;
    bool m_renderAnimationEnabled = true;
    PVHUDViewMode m_HUDViewMode = PVHUDViewMode::Automatic;
    PVLinkAction m_linkAction = PVLinkAction::OpenInApp;
    PVHUDViewAnimation m_HUDViewAnimation = PVHUDViewAnimation::Fade;
    double m_pageLabelDistance = 30;
    PVPageMode m_pageMode = PVPageMode::DoubleInLandscape;
    PVPageTransition m_pageTransition = PVPageTransition::PageScroll;
};
