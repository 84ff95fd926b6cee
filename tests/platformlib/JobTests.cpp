/*
 * Follows jobs that run synchronously, inside Start on the calling thread, and checks their
 * callbacks, flags, error code and lifetime. RecordingJob and Listener write to one log owned by
 * the fixture, so the order between job callbacks, delegate and destruction can be read from a
 * single list. The fixture must set g_log before a RecordingJob is built, because the job binds to
 * the log at that moment.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatformLib/Job.h"

// Its own namespace: the suite is compiled a batch of files at a time.
namespace job_tests {

using namespace PlatformLib;

namespace {

std::vector<std::string>* g_log = nullptr;

struct RecordingJob : Job {
    using Job::Job;
    // Bound during construction, also through the inherited constructors, so g_log must not be
    // null then. The log must outlive the job, whose destructor still writes to it.
    std::vector<std::string>& log = *g_log;
    int resultCode = 0;

    void OnStart() override { log.push_back("OnStart"); }
    void OnRun() override {
        log.push_back("OnRun");
        // Zero leaves the error flag off; any other code sets it and is passed on unchanged.
        SetError(resultCode != 0, resultCode);
    }
    void OnCancel() override { log.push_back("OnCancel"); }
    void OnFinished() override { log.push_back("OnFinished"); }
    void OnCanceled() override { log.push_back("OnCanceled"); }
    ~RecordingJob() override { log.push_back("deleted"); }
};

struct Listener {
    std::vector<std::string>* log;
    Job* seen = nullptr;
    void Done(Job* job) {
        seen = job;
        log->push_back("delegate");
    }
};

class JobTest : public ::testing::Test {
protected:
    void SetUp() override { g_log = &log; }
    void TearDown() override { g_log = nullptr; }
    Job::CompletionDelegate Delegate() {
        return Job::CompletionDelegate::create<Listener, &Listener::Done>(listener);
    }

    std::vector<std::string> log;
    // Declared after log, whose address it takes.
    Listener listener{&log};
};

} // namespace

TEST_F(JobTest, StartRunsTheWholeJobBeforeReturningWithEitherConstructor) {
    const std::vector<std::string> expected{"OnStart", "OnRun", "OnFinished", "delegate"};
    {
        RCOReference<Job> job(new RecordingJob("save", Delegate()));
        EXPECT_EQ(job->GetQueueName(), "Default");
        EXPECT_TRUE(job->IsSynchronous());
        job->Start(Qo::PureString());
        EXPECT_EQ(log, expected);
        EXPECT_TRUE(job->IsStarted());
        EXPECT_TRUE(job->IsFinished());
        EXPECT_FALSE(job->IsCancelled());
        EXPECT_EQ(listener.seen, job.Get());
    }
    // Also drops the first job's "deleted", so the check at the end can only be met by the second
    // job.
    log.clear();
    {
        RCOReference<Job> job(new RecordingJob("load", "File", Delegate()));
        EXPECT_EQ(job->GetQueueName(), "File");
        EXPECT_EQ(job->GetDefaultQueueName(), "File");
        job->Start("");
        EXPECT_EQ(log, expected);
    }
    EXPECT_EQ(log.back(), "deleted");
}

// Cancelling an idle job finishes it on the spot. The later Start must do nothing: the log stays
// at two entries, and neither the started mark nor the delegate follows.
TEST_F(JobTest, CancelledBeforeStartFinishesWithoutRunning) {
    RCOReference<Job> job(new RecordingJob("resolve", Delegate()));
    job->Cancel();
    EXPECT_EQ(log, (std::vector<std::string>{"OnCancel", "OnCanceled"}));
    EXPECT_TRUE(job->IsCancelled());
    EXPECT_TRUE(job->IsFinished());
    EXPECT_FALSE(job->IsStarted());
    job->Start("Default");
    EXPECT_EQ(log.size(), 2u);
    EXPECT_FALSE(job->IsStarted());
    EXPECT_EQ(listener.seen, nullptr);
}

TEST_F(JobTest, ErrorFlagAndCodeAreWhatTheJobSet) {
    struct Case {
        int code;
        bool hasError;
    };
    for (Case c : {Case{0, false}, Case{-3, true}, Case{404, true}}) {
        RCOReference<RecordingJob> job(new RecordingJob("lookup", Delegate()));
        job->resultCode = c.code;
        // Still false although resultCode is already set, since only OnRun hands the code to
        // SetError.
        EXPECT_FALSE(job->HasError());
        job->Start("");
        EXPECT_EQ(job->HasError(), c.hasError);
        EXPECT_EQ(job->GetErrorCode(), c.code);
    }
}

TEST_F(JobTest, WithoutDelegateObjectNothingIsCalled) {
    RCOReference<Job> job(new RecordingJob("quiet", Job::CompletionDelegate()));
    job->Start("");
    EXPECT_EQ(log, (std::vector<std::string>{"OnStart", "OnRun", "OnFinished"}));
}

// Done clears the only reference the test holds while Start is still on the stack. "deleted" as
// the last entry shows that the job goes away once its callbacks are over, with none logged after
// it.
TEST_F(JobTest, TheDelegateMayReleaseTheLastReference) {
    struct Owner {
        RCOReference<Job> job;
        void Done(Job*) { job = nullptr; }
    } owner;
    owner.job = new RecordingJob("self", Job::CompletionDelegate::create<Owner, &Owner::Done>(owner));
    owner.job->Start("");
    EXPECT_EQ(log.back(), "deleted");
}

} // namespace job_tests
