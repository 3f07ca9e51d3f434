#include "LoopbackHttpServer.h"
#include "PostedTasks.h"
#include "support/FakeDialogService.h"

#include "services/ProductLinks.h"
#include "services/UpdateCheck.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using platform::DialogButton;
using servicestest::LoopbackHttpServer;

struct FakeUpdateView : services::UpdateView {
    bool shown = true;
    std::string status;
    bool closed = false;

    bool visible() const override { return shown; }
    void setStatusText(const std::string& text) override { status = text; }
    void close() override { closed = true; }
};

// One update dialog whose request goes to a loopback server through the "proxy" value.
class UpdateCheckFixture : public ::testing::Test {
protected:
    void open(const std::string& proxy) {
        services::UpdateCheckServices s;
        s.dialogs = &dialogs;
        s.shellOpen = [this](const std::string& target) { opened.push_back(target); };
        s.storeSchedule = [this](const services::UpdateSchedule& stored) {
            storedDate = stored.nextCheckDate();
        };
        s.post = tasks.poster();
        s.proxy = {proxy, "agent", "s3cret:pw"};
        s.networkUser = "jo smith";
        s.updateHost = "www.quenby-software.example";
        check = std::make_unique<services::UpdateCheck>(view, schedule, std::move(s));
    }

    // Presses OK with "Check web for updates now" and delivers the reply as the window would.
    void checkNow(const std::string& proxy) {
        open(proxy);
        check->okButtonClick(false, 0);
        EXPECT_EQ(view.status, "Checking for update...please wait");
        ASSERT_TRUE(tasks.runNext()) << "the request never completed";
    }

    servicestest::PostedTasks tasks; // first: outlives the check and its worker
    FakeUpdateView view;
    testsupport::FakeDialogService dialogs;
    std::vector<std::string> opened;
    std::optional<std::int32_t> storedDate;
    services::UpdateSchedule schedule{41000};
    std::unique_ptr<services::UpdateCheck> check;
};

struct ReplyCase {
    const char* name;
    std::string body;
    std::string status;
    std::string info = {};     // the information box, when one is expected
    std::string question = {}; // the update question, when one is expected
    std::string page = {};     // what Yes opens
};

const std::string kLatest = "You already have the latest version of Larkspire - no download is necessary";
const std::string kNotFound = "Larkspire update information not found";
const std::string kParameters = "?application=Larkspire&ver=2.3&source=updater";

void PrintTo(const ReplyCase& c, std::ostream* out) {
    *out << c.name;
}

class VersionsReplyTest : public UpdateCheckFixture, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(VersionsReplyTest, GivesTheOutcomeOfTheProductLine) {
    const ReplyCase& c = GetParam();
    LoopbackHttpServer server(LoopbackHttpServer::Mode::Reply, c.body, c.status);
    dialogs.answers.push_back(DialogButton::Yes);
    checkNow(server.address());

    // Only a product line clears the status bar.
    EXPECT_EQ(view.status, c.info == kNotFound ? "Checking for update...please wait" : "");
    EXPECT_EQ(dialogs.infos, c.info.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.info});
    if (c.question.empty()) {
        EXPECT_TRUE(dialogs.dialogs.empty());
        EXPECT_TRUE(opened.empty());
    } else {
        ASSERT_EQ(dialogs.dialogs.size(), 1u);
        EXPECT_EQ(dialogs.dialogs[0].text, c.question);
        EXPECT_EQ(dialogs.dialogs[0].kind, platform::DialogKind::Confirmation);
        EXPECT_EQ(dialogs.dialogs[0].buttons, DialogButton::Yes | DialogButton::No | DialogButton::Cancel);
        EXPECT_EQ(opened, std::vector<std::string>{c.page});
    }
    EXPECT_FALSE(view.closed);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, VersionsReplyTest,
    ::testing::Values(
        ReplyCase{"NewerInCapitals",
                  "Other,41700,http://x.example/,9\r\nLARKSPIRE,41619.58,http://get.example/new.html,2.4\r\n",
                  "200 OK", "", "A Larkspire v2.4 update is available - would you like to see What's New?",
                  "http://get.example/new.html" + kParameters},
        ReplyCase{"SameRelease", "Larkspire,41619.5755859375,http://get.example/,2.3\n", "200 OK", kLatest},
        ReplyCase{"LessThanASecondNewer", "Larkspire,41619.5755975,http://get.example/,2.3", "200 OK",
                  kLatest},
        ReplyCase{"Older", "Larkspire,40000,http://get.example/,2.0", "200 OK", kLatest},
        ReplyCase{"EmptyDate", "Larkspire,,http://get.example/,2.3", "200 OK", kLatest},
        ReplyCase{"CommaEndsTheDate", "Larkspire,41619,5,http://get.example/,2.4", "200 OK", kLatest},
        ReplyCase{"DateNotANumber", "Larkspire,2013-12-11,http://get.example/,2.4", "200 OK",
                  "Larkspire date information found in invalid format 2013-12-11"},
        ReplyCase{"NoCommaOnTheProductLine", "Larkspire\rLarkspired,41700,x,1\r", "200 OK", kNotFound},
        ReplyCase{"EmptyBody", "", "200 OK", kNotFound},
        ReplyCase{"ErrorPageWithoutTheLine", "<html>Not Found</html>", "404 Not Found", kNotFound},
        ReplyCase{"NoPageNoVersion", "larkspire,41700", "200 OK", "",
                  "A Larkspire vUnknown update is available - would you like to see What's New?",
                  "https://www.quenby-software.example/freetrials.html" + kParameters},
        ReplyCase{"EmptyPageField", "Larkspire,4.17e4,,2.5,extra", "200 OK", "",
                  "A Larkspire v2.5 update is available - would you like to see What's New?",
                  "https://www.quenby-software.example/freetrials.html" + kParameters}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateCheckFixture, RequestCarriesAgentProxyCredentialsAndNoCache) {
    LoopbackHttpServer server(LoopbackHttpServer::Mode::Reply, "");
    checkNow(server.address());
    const std::string head = server.firstRequest();

    EXPECT_EQ(head.substr(0, head.find("\r\n")),
              "GET "
              "http://www.quenby-software.example/"
              "versions.txt?name=jo%20smith&application=Larkspire&ver=2.3&source=updater HTTP/1.0");
    EXPECT_NE(head.find("\r\nUser-Agent: Larkspire\r\n"), std::string::npos) << head;
    // base64 of "agent:s3cret:pw"
    EXPECT_NE(head.find("\r\nProxy-Authorization: Basic YWdlbnQ6czNjcmV0OnB3\r\n"), std::string::npos)
        << head;
    EXPECT_NE(head.find("\r\nPragma: no-cache\r\n"), std::string::npos) << head;
}

TEST_F(UpdateCheckFixture, RefusedConnectionShowsTheErrorInTheStatusBar) {
    checkNow(LoopbackHttpServer::refusingAddress());
    EXPECT_EQ(view.status, "Error connecting to web site");
    EXPECT_TRUE(dialogs.infos.empty());
    EXPECT_FALSE(check->request().running());
}

TEST_F(UpdateCheckFixture, FailureWhileHiddenClosesTheDialog) {
    view.shown = false;
    checkNow(LoopbackHttpServer::refusingAddress());
    EXPECT_TRUE(view.closed);
}

TEST_F(UpdateCheckFixture, EndlessBodyIsAFailure) {
    LoopbackHttpServer server(LoopbackHttpServer::Mode::Endless);
    checkNow(server.address());
    EXPECT_EQ(view.status, "Error connecting to web site");
    EXPECT_TRUE(server.waitForClientGone());
    // The client gave up because of the size, after a little more than the limit.
    EXPECT_GT(server.bodyBytesSent(), services::THTTPGet::kMaxBody);
    EXPECT_LT(server.bodyBytesSent(), 64u * 1024 * 1024);
}

TEST_F(UpdateCheckFixture, ClosingDuringTheRequestShowsNothingAfterwards) {
    LoopbackHttpServer server(LoopbackHttpServer::Mode::Silent);
    open(server.address());
    check->okButtonClick(false, 0);
    ASSERT_FALSE(server.firstRequest().empty());
    check.reset(); // the dialog is closed and freed

    EXPECT_TRUE(server.waitForClientGone()) << "the worker kept the connection";
    ASSERT_TRUE(tasks.runNext());
    EXPECT_EQ(view.status, "Checking for update...please wait");
    EXPECT_TRUE(dialogs.infos.empty());
    EXPECT_TRUE(dialogs.dialogs.empty());
}

TEST_F(UpdateCheckFixture, SecondFetchWhileRunningIsIgnored) {
    LoopbackHttpServer server(LoopbackHttpServer::Mode::Silent);
    open(server.address());
    check->fetchPage();
    check->fetchPage();
    ASSERT_FALSE(server.firstRequest().empty());
    check.reset();
    ASSERT_TRUE(tasks.runNext());
    EXPECT_FALSE(tasks.runNext(std::chrono::milliseconds(300))) << "a second worker was started";
}

TEST_F(UpdateCheckFixture, RemindLaterStoresThePickedDateAndCloses) {
    open(LoopbackHttpServer::refusingAddress());
    check->okButtonClick(true, 41700);
    EXPECT_EQ(storedDate, 41700);
    EXPECT_EQ(schedule.nextCheckDate(), 41700);
    EXPECT_TRUE(view.closed);
    EXPECT_EQ(view.status, "");
}

} // namespace
