#pragma once

// The product's GUI packages (built beside the test program) under the paths the game's host
// names, for suites that build the product's screens and layers from their configuration.

#include "GUI/RTISystem/ConfigSerializer.h"
#include "Qo/Config.h"
#include "Qo/Graphics.h"
#include "gui/support/MovieFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qotest {

class ProductGuiFixture : public MovieFixture {
protected:
    Qo::Graphics graphics{context()};

    ProductGuiFixture() {}
    // Draws on a headless context of that size, for goldens.
    explicit ProductGuiFixture(HeadlessSize size) : MovieFixture(size) {}

    void SetUp() override {
        host->graphics = &graphics;
        MovieFixture::SetUp();
        host->configPath = std::string(QO_GUI_PACKAGES) + "/gui_cfg.qop|";
        host->gfxPath = std::string(QO_GUI_PACKAGES) + "/gui.qop|";
        host->fontPath = host->gfxPath;
    }

    // Creates the objects of a configuration file of the package (kept for the test's length);
    // a file that does not read fails with the reader's messages.
    ::testing::AssertionResult createFrom(const char* file, cConfigSerializer& serializer) {
        m_Configs.push_back(std::make_unique<Qo::Config>());
        Qo::TextFileMessages messages;
        const std::string name = host->configPath + file;
        if (!m_Configs.back()->loadFromFile(Qo::PureString(name.c_str()), messages, nullptr))
            return ::testing::AssertionFailure()
                   << name << ": " << std::string(messages.text.getText(), size_t(messages.text.getLength()));
        serializer.Create(*m_Configs.back());
        return ::testing::AssertionSuccess();
    }

private:
    std::vector<std::unique_ptr<Qo::Config>> m_Configs;
};

} // namespace qotest
