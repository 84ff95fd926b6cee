#pragma once

// The online road's shop, for the tests that buy a table: the downloaded catalogue (version 2)
// offering a second table (the demo's values under another name, number and package), the
// HTTPS routes that serve the catalogue and the table (from the offset the program asks for),
// the loopback store, and a watch on the message box shown.

#include "acceptance/OnlineRig.h"
#include "acceptance/RoadWatch.h"

#include "KEL_GUI/Events/DownloadEvents.h"
#include "KEL_GUI/MsgBox/GUIDefaultMsgBox.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxLayer.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"
#include "online/LoopbackStore.h"
#include "writers/CataloguePackWriter.h"
#include "writers/DownloadReplyWriter.h"

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace acceptance {

namespace shop {

constexpr int secondContextId = 6, secondLeaderboardId = 100006;
inline const std::string secondPackage = "lantern", secondOffer = "sku.lantern";

inline std::string Text(const qotest::Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

inline std::string SecondTablePackage() {
    qotest::DemoTable table = qotest::DemoTable::playable();
    table.meta.name = "Lantern Reach";
    table.meta.shortName = "LANTERN";
    table.meta.contextId = secondContextId;
    table.meta.leaderboardId = secondLeaderboardId;
    return Text(table.packageBytes("demo.qop"));
}

// The demo, free, and the second table for sale, each with the all-time board its package names;
// the tables come from `tablesAddress`.
inline std::string CatalogueV2(const std::string& tablesAddress) {
    qotest::CataloguePack pack;
    pack.version("2")
        .icon("lantern.tga", 0xC0)
        .previewTables("Demo = { Class = cPreviewTableInfo\n ContextID = 5\n AllTimeLBID = " +
                       std::to_string(qotest::demo::leaderboardId) +
                       "\n FreeTable = 1\n PackageName = demo\n}\n"
                       "Lantern = { Class = cPreviewTableInfo\n ContextID = 6\n AllTimeLBID = " +
                       std::to_string(secondLeaderboardId) +
                       "\n PackageName = lantern\n"
                       " IconTexture = lantern.tga\n OfferIDs_ = [ { Type = 1\n ID = sku.lantern } ]\n}\n")
        .config("AppVersion = 1\nGameVersion = 56\n")
        .servers(tablesAddress + "\n");
    return Text(pack.build());
}

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace shop

// The servers' side of a purchase. `tableAnswer` shapes the table's answer from the request's
// number (0 first) and offset.
struct OnlineShop {
    using TableAnswer = std::function<void(qotest::HttpAnswer&, int request, size_t offset)>;

    qotest::LoopbackStore store;
    std::string catalogue, table;
    std::vector<size_t> tableOffsets;

    // The tables come from `tablesServer` when given, else from the rig's HTTPS server.
    explicit OnlineShop(OnlineRig& rig, TableAnswer tableAnswer = nullptr,
                        qotest::HttpsServer* tablesServer = nullptr) {
        qotest::HttpsServer& tableServer = tablesServer ? *tablesServer : rig.https;
        const std::string tables = "https://" + tableServer.Address() + "/tables/";
        catalogue = shop::CatalogueV2(tables);
        table = shop::SecondTablePackage();
        rig.https.Route("POST", "/catalogue", [this](const qotest::HttpRequestRecord& q) {
            const size_t from = std::min<size_t>(
                std::strtoul(qotest::requestField(q.body, "offset").c_str(), nullptr, 10), catalogue.size());
            return qotest::httpAnswer(
                200, qotest::downloadReply(qotest::newVersionHeader(catalogue, 2), catalogue.substr(from)));
        });
        tableServer.Route("POST", "/tables/", [this, tableAnswer](const qotest::HttpRequestRecord& q) {
            const size_t from = std::min<size_t>(
                std::strtoul(qotest::requestField(q.body, "offset").c_str(), nullptr, 10), table.size());
            const int request = int(tableOffsets.size());
            tableOffsets.push_back(from);
            return qotest::httpAnswer(200,
                                      qotest::downloadReply(qotest::okTableHeader(table), table.substr(from)),
                                      [&](qotest::HttpAnswer& a) {
                                          if (tableAnswer)
                                              tableAnswer(a, request, from);
                                      });
        });
        store.serve(rig.https);
    }
};

// The message box shown ("box" and its text), frame by frame.
struct BoxTexts {
    const void* shown = nullptr;
    std::vector<std::string> lines;

    void Frame(long frame) {
        cGUIDefaultMsgBoxInstance* now = nullptr;
        for (int i = 0; i < GUI::gGUI.m_Layers.getCount() && now == nullptr; ++i)
            if (auto* layer = dynamic_cast<cGUIMsgBoxLayer*>(GUI::gGUI.m_Layers[i].get()))
                now = layer->GetShownInstance();
        if (now == shown)
            return;
        shown = now;
        Qo::Ucs2 text;
        if (now != nullptr)
            now->GetDisplayText(text);
        lines.push_back(std::to_string(frame) + (now ? " box " + qotest::Utf8(text) : " box none"));
    }
};

// The codes the table downloads failed with, as their failed events give them.
struct DownloadFailureCodes {
    std::vector<int> codes;
    PlatformLib::EventHandler<void(cObjectPtr)> handler;

    DownloadFailureCodes() {
        handler.Register(
            cVudavivDownloadTableFailedEvent::s_ClassRTI.GetEvent(),
            Qo::Delegate<void(cObjectPtr)>::create<DownloadFailureCodes, &DownloadFailureCodes::On>(*this));
    }
    void On(cObjectPtr event) {
        codes.push_back(static_cast<cVudavivDownloadTableFailedEvent*>(event.object)->m_ErrorCode);
    }
};

} // namespace acceptance
