// The online road: the program as the run command starts it (headless, 320x240, the key script
// tests/acceptance/data/online_road_input.txt, so a fixed frame time; a fresh profile) against
// the loopback game server and HTTPS server, pumped between its ticks on its clock.

#include "acceptance/GameScript.h"
#include "acceptance/OnlineRig.h"
#include "acceptance/Records.h"
#include "acceptance/RoadWatch.h"
#include "gui/support/GoldenImage.h"

#include "App/TableInfoHolder.h"
#include "Catalogue/PTSHandler.h"
#include "Catalogue/StoreService.h"
#include "Process/OrskGameServer/ORSKGameServer.h"
#include "online/LoopbackStore.h"
#include "support/LogLines.h"
#include "writers/CataloguePackWriter.h"
#include "writers/DownloadReplyWriter.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace acceptance {
namespace {

using qotest::HttpRequestRecord;

// The second table: the demo's values under another name, number and package.
constexpr int secondContextId = 6;
const std::string secondPackage = "lantern", secondOffer = "sku.lantern";

std::string Text(const qotest::Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string SecondTablePackage() {
    qotest::DemoTable table = qotest::DemoTable::playable();
    table.meta.name = "Lantern Reach";
    table.meta.shortName = "LANTERN";
    table.meta.contextId = secondContextId;
    return Text(table.packageBytes("demo.qop"));
}

// The downloaded catalogue, version 2: the demo, free, and the second table for sale; the
// tables come from the HTTPS server.
std::string CatalogueV2(const std::string& tablesAddress) {
    qotest::CataloguePack pack;
    pack.version("2")
        .icon("lantern.tga", 0xC0)
        .previewTables(
            "Demo = { Class = cPreviewTableInfo\n ContextID = 5\n FreeTable = 1\n PackageName = demo\n}\n"
            "Lantern = { Class = cPreviewTableInfo\n ContextID = 6\n PackageName = lantern\n"
            " IconTexture = lantern.tga\n OfferIDs_ = [ { Type = 1\n ID = sku.lantern } ]\n}\n")
        .config("AppVersion = 1\nGameVersion = 56\n")
        .servers(tablesAddress + "\n");
    return Text(pack.build());
}

// The servers' side of the road.
struct OnlineServices {
    qotest::LoopbackStore store;
    std::string catalogue, table;

    explicit OnlineServices(OnlineRig& rig) {
        const std::string tables = "https://" + rig.https.Address() + "/tables/";
        catalogue = CatalogueV2(tables);
        table = SecondTablePackage();
        rig.https.Route("POST", "/catalogue", [this](const HttpRequestRecord& q) {
            const size_t from = std::min<size_t>(
                std::strtoul(qotest::requestField(q.body, "offset").c_str(), nullptr, 10), catalogue.size());
            return qotest::httpAnswer(
                200, qotest::downloadReply(qotest::newVersionHeader(catalogue, 2), catalogue.substr(from)));
        });
        rig.https.Route("POST", "/tables/", [this](const HttpRequestRecord& q) {
            const size_t from = std::min<size_t>(
                std::strtoul(qotest::requestField(q.body, "offset").c_str(), nullptr, 10), table.size());
            return qotest::httpAnswer(
                200, qotest::downloadReply(qotest::okTableHeader(table), table.substr(from)));
        });
        store.serve(rig.https);
    }
};

TEST(OnlineRoad, TheProgramSignsInAsAGuestOverVerifiedTls12) {
    OnlineRig rig("road");
    OnlineServices services(rig);
    RoadWatch watch;
    qotest::LogLines logLines(Qo::log);
    long signedIn = 0;
    const int status = rig.Run(2700, "online_road_input.txt", [&](long frame) {
        watch.Frame(frame);
        for (const gltest::ProbeEntry& e : gltest::HarnessProbe::Log())
            if (std::getenv("QO_ROAD_SNAP") && Recorded(e.object))
                std::cout << "probe " << frame << " " << e.object << " " << e.value << "\n";
        gltest::HarnessProbe::Log().clear();
        if (std::getenv("QO_ROAD_SNAP") && frame % std::atol(std::getenv("QO_ROAD_SNAP")) == 0) {
            qotest::Image image = qotest::readBackImage(320, 240);
            for (qotest::Rgba& pixel : image.pixels)
                pixel.a = 255;
            qotest::writePng("/tmp/road179/f" + std::to_string(frame) + ".png", image);
        }
        if (signedIn == 0 && gORSKGameServer.IsSignedIn())
            signedIn = frame;
    });
    ASSERT_EQ(status, 0);
    EXPECT_GT(signedIn, 0) << "no sign-in";
    std::cout << "signed in at " << signedIn << " catalogue " << gPTSHandler.m_Version << " records "
              << gPTSHandler.previewTableCount() << " servers " << gPTSHandler.m_DLCServers.count << "\n";
    if (std::getenv("QO_ROAD_SNAP"))
        for (const std::string& line : logLines.lines)
            std::cout << "log " << line << "\n";
    for (int i = 0; i < gTableInfoHolder.GetTableInfoCount(); ++i)
        std::cout << "table " << gTableInfoHolder.GetTableInfo(i)->contextId << " type "
                  << int(gTableInfoHolder.GetTableInfo(i)->type) << "\n";
    for (const std::string& line : watch.Record())
        std::cout << line << "\n";
    for (const HttpRequestRecord& r : rig.https.Requests())
        std::cout << r.method << " " << r.path << " " << r.body << "\n";
    ASSERT_GE(rig.game.ConnectionCount(), 1u);
    EXPECT_TRUE(rig.game.HandshakeDone(0));
    EXPECT_EQ(rig.game.TlsVersion(0), "TLSv1.2");
    EXPECT_EQ(rig.ControlRequests(qotest::ControlServer::Register).size(), 1u);
}

} // namespace
} // namespace acceptance
