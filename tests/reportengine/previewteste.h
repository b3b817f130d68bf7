#pragma once
// Fixture of the tests that drive the standard preview window: scripted
// modal forms, 96 pixels per inch, and the standard preview installed.

#include "brglobals.h"
#include "brpreview.h"
#include "brprinter.h"

#include <QCoreApplication>
#include <QEvent>
#include <dialogs.h>
#include <gtest/gtest.h>

struct PreviewFixture : ::testing::Test {
    void SetUp() override
    {
        setScreenPixelsPerInch(96);
        dlg::resetScript();
        dlg::setScripted(true);
        BRInstallStandardPreview();
    }
    void TearDown() override
    {
        setPreviewInterfaceFactory(nullptr);
        dlg::resetScript();
        dlg::setScripted(false);
        setScreenPixelsPerInch(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};
