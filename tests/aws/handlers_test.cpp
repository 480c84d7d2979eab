#include "aws/cloudaccount.h"
#include "aws/ec2handler.h"
#include "aws/ssmhandler.h"
#include "cloudtest.h"
#include "support/data/jsontext.h"

#include <gmock/gmock.h>

#include <json/json.h>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace
{
constexpr const char* k_xml = "text/xml;charset=UTF-8";
constexpr const char* k_commandJson = "application/x-amz-json-1.1";
constexpr const char* k_userMachines = R"({"Filters": [{"Name": "tag:UserID", "Values": ["id 42"]}]})";

std::vector<std::string> Describe(const std::vector<EC2Handler::InstanceDetails>& instances)
{
    std::vector<std::string> texts;
    for (const auto& instance : instances)
        texts.push_back(instance.instanceID + " " + instance.instanceState);
    return texts;
}

/// The machines that botocore reads in an answer, as `Describe` writes them.
std::vector<std::string> DescribeAsBotocore(const Json::Value& parsed)
{
    std::vector<std::string> texts;
    for (const Json::Value& reservation : parsed["Reservations"])
        for (const Json::Value& instance : reservation["Instances"])
            texts.push_back(instance["InstanceId"].asString() + " " + instance["State"]["Name"].asString());
    return texts;
}

std::string Ec2Error(const std::string& code, const std::string& message)
{
    return "<Response><Errors><Error><Code>" + code + "</Code><Message>" + message +
           "</Message></Error></Errors><RequestID>r</RequestID></Response>";
}

std::string CommandError(const std::string& code, const std::string& message)
{
    return R"({"__type": "com.amazonaws.ssm#)" + code + R"(", "message": ")" + message + R"("})";
}

class Machines : public CloudTest
{
protected:
    Machines() { Connect(); }

    /// Takes up the account's present credentials.
    void Connect()
    {
        m_machines.SetCredentials();
        m_commands.SetCredentials();
    }

    EC2Handler m_machines{m_account.get()};
    SSMHandler m_commands{m_account.get()};
};
} // namespace

TEST(CloudAccount, TheUserIdIsWhatFollowsTheLastColon)
{
    for (const auto& [role, id] :
         {std::pair{"arn:aws:iam::1:role/user:id 42", "id 42"}, {"plain", "plain"}, {"ends:with:", ""}, {"", ""}})
        EXPECT_EQ(CloudAccount::UserIdOf(role), id) << role;
}

TEST_F(Machines, ListsTheFirstPageOfTheUsersMachinesAndStartsAndStopsThem)
{
    const std::vector<std::string> listed = Describe(m_machines.DescribeInstances());
    EXPECT_THAT(listed, ElementsAre("i-0a1 running", "i-0a2 stopped", "i-0c1 pending"))
        << "another user's machine is not listed, nor the next page";
    const std::vector<Json::Value> described = m_backend.Journal("DescribeInstances");
    ASSERT_EQ(described.size(), 1u) << "the continuation is not followed";
    EXPECT_EQ(described[0]["findings"]["params"], ParseJson(k_userMachines));
    EXPECT_EQ(listed, DescribeAsBotocore(described[0]["findings"]["answer"]["parsed"]));
    EXPECT_EQ(described[0]["findings"]["key_id"].asString(), m_account->GetAwsTokenID()) << "the compute credentials";

    EXPECT_TRUE(m_machines.StartInstance("i-0a2"));
    EXPECT_TRUE(m_machines.StopInstance("i-0a1"));
    EXPECT_EQ(m_backend.Journal("StartInstances").at(0)["findings"]["params"],
              ParseJson(R"({"InstanceIds": ["i-0a2"]})"));
    EXPECT_EQ(m_backend.Journal("StopInstances").at(0)["findings"]["params"],
              ParseJson(R"({"InstanceIds": ["i-0a1"]})"));
    EXPECT_THAT(Describe(m_machines.DescribeInstances()),
                ElementsAre("i-0a1 stopping", "i-0a2 pending", "i-0c1 pending"));

    EXPECT_FALSE(m_machines.StartInstance("i-0zz"));
    EXPECT_FALSE(m_machines.StopInstance("i-0zz"));
    EXPECT_THAT(Log(), HasSubstr("EC2 error starting instance i-0zz: The instance ID 'i-0zz' does not exist"));
    EXPECT_THAT(Log(), HasSubstr("EC2 error stopping instance i-0zz: The instance ID 'i-0zz' does not exist"));
    EXPECT_THAT(Log(), HasSubstr("line:"));
}

TEST_F(Machines, SendsThePowerShellScriptWithItsWorkingDirectoryOnlyWhenOneIsGiven)
{
    const std::string command = R"({"InstanceIds": ["i-0a1"], "DocumentName": "AWS-RunPowerShellScript", )"
                                R"("Parameters": {"commands": ["Get-Date | Out-File 'a b.txt'"])";
    for (const auto& [directory, params] :
         {std::pair{"C:\\Work dir", command + R"(, "workingDirectory": ["C:\\Work dir"]}})"}, {"", command + "}}"}})
    {
        EXPECT_TRUE(m_commands.SendPowerShellCommand("i-0a1", "Get-Date | Out-File 'a b.txt'", directory));
        EXPECT_EQ(m_backend.Journal("SendCommand").back()["findings"]["params"], ParseJson(params)) << directory;
    }
    EXPECT_FALSE(m_commands.SendPowerShellCommand("i-0zz", "dir", ""));
    EXPECT_THAT(Log(), HasSubstr("SSM error running PowerShell command: i-0zz is not a known instance"));
}

TEST_F(Machines, OnlyTheExactExpiredTokenIsRefreshedOnceAndRetriedWithTheNewCredentials)
{
    struct Case
    {
        const char* code;
        bool isRefreshAccepted;
        bool isRetried;
    };
    const Case cases[] = {
        {"ExpiredToken", true, true},   {"ExpiredTokenX", true, false}, {"expiredtoken", true, false},
        {"ExpiredToken", false, false}, {"AuthFailure", true, false},
    };
    const std::vector<std::pair<std::string, std::function<bool()>>> calls = {
        {"StartInstances", [this] { return m_machines.StartInstance("i-0a1"); }},
        {"SendCommand", [this] { return m_commands.SendPowerShellCommand("i-0a1", "dir", ""); }},
    };
    int round = 0;
    for (const Case& c : cases)
        for (const auto& [operation, call] : calls)
        {
            const std::string renewed = "r" + std::to_string(++round);
            const std::string trace = operation + " " + c.code + (c.isRefreshAccepted ? "" : ", refresh refused");
            m_backend.Plan("loginWithToken", 200, c.isRefreshAccepted ? LoginAnswer(renewed) : R"({"error": 3})");
            const bool isCompute = operation == "StartInstances";
            m_backend.Plan(operation, 400,
                           isCompute ? Ec2Error(c.code, "token gone") : CommandError(c.code, "token gone"),
                           isCompute ? k_xml : k_commandJson, 1);
            const size_t refreshes = m_backend.Journal("loginWithToken").size();
            const size_t sent = m_backend.Journal(operation).size();
            const std::string keyId = m_account->GetAwsTokenID();
            const size_t logged = LogCount(": token gone");

            EXPECT_EQ(call(), c.isRetried) << trace;
            const std::vector<Json::Value> requests = m_backend.Journal(operation);
            EXPECT_EQ(m_backend.Journal("loginWithToken").size() - refreshes, c.code == std::string("ExpiredToken"))
                << trace;
            ASSERT_EQ(requests.size() - sent, c.isRetried ? 2u : 1u) << trace;
            EXPECT_EQ(LogCount(": token gone") - logged, c.isRetried ? 0u : 1u) << trace << ": the first error";
            if (c.isRetried)
            {
                EXPECT_EQ(requests[sent]["findings"]["key_id"].asString(), keyId) << trace;
                EXPECT_EQ(requests.back()["findings"]["key_id"].asString(), renewed + "AKID")
                    << trace << ": the retry is signed with the refreshed credentials";
            }
            m_backend.Unplan(operation);
            SignIn();
            Connect();
        }
}

TEST_F(Machines, AfterClearingTheCredentialsNothingReachesTheCloud)
{
    m_machines.ClearCredentials();
    m_commands.ClearCredentials();
    EXPECT_THAT(m_machines.DescribeInstances(), IsEmpty());
    EXPECT_FALSE(m_machines.StartInstance("i-0a2"));
    EXPECT_FALSE(m_machines.StopInstance("i-0a1"));
    EXPECT_FALSE(m_commands.SendPowerShellCommand("i-0a1", "dir", ""));
    EXPECT_THAT(CloudRequests(), IsEmpty());
    EXPECT_EQ(LogCount("no cloud credentials have been set"), 4u);

    m_machines.SetCredentials();
    EXPECT_EQ(m_machines.DescribeInstances().size(), 3u);
}

TEST_F(Machines, APlainHttpEndpointIsSentNothing)
{
    m_backend.PointAt("awsEC2Endpoint", "ec2", FakeBackend::Scheme::Http);
    m_machines.SetCredentials();
    EXPECT_THAT(m_machines.DescribeInstances(), IsEmpty());
    EXPECT_THAT(Log(), HasSubstr("EC2 error describing instances: the cloud is reached over https only"));
    EXPECT_THAT(CloudRequests(), IsEmpty());
}

TEST_F(Machines, AnAnswerCutShortOverlongOrOfAnotherShapeGivesNothingOrWhatBotocoreReads)
{
    const std::string machine = "<item><instanceId>i-9</instanceId><instanceState><code>16</code><name>running</name>"
                                "</instanceState></item>";
    const auto answer = [](const std::string& instances) {
        return R"(<DescribeInstancesResponse xmlns="http://ec2.amazonaws.com/doc/2016-11-15/"><reservationSet>)"
               "<item><instancesSet>" +
               instances + "</instancesSet></item></reservationSet></DescribeInstancesResponse>";
    };
    std::string many;
    for (int i = 0; i < 20000; ++i)
        many += machine;
    std::string opened, closed;
    for (int i = 0; i < 100000; ++i)
    {
        opened += "<a>";
        closed += "</a>";
    }
    const std::string deep = opened + closed;
    struct Case
    {
        const char* name;
        int status;
        std::string body;
        /// Empty where botocore's reading is the one to give.
        const char* logged;
    };
    const Case cases[] = {
        {"cut short", 200, answer(machine).substr(0, 150), "EC2 error describing instances: the answer is not XML"},
        {"JSON", 200, R"({"Reservations": []})", "EC2 error describing instances: the answer is not XML"},
        {"an error page", 503, "<html><body>Service Unavailable",
         "EC2 error describing instances: the service answered 503"},
        {"another shape", 200, answer("<item><instanceState>running</instanceState></item><item>text</item>"), ""},
        {"twenty thousand machines", 200, answer(many), ""},
        {"an overlong id", 200, answer("<item><instanceId>" + std::string(1 << 20, 'i') + "</instanceId></item>"), ""},
        {"nested deep", 200, answer("<item><instanceId>i-9</instanceId>" + deep + "</item>"), ""},
    };
    for (const Case& c : cases)
    {
        m_backend.Plan("DescribeInstances", c.status, c.body, k_xml);
        const std::vector<std::string> listed = Describe(m_machines.DescribeInstances());
        const Json::Value read = m_backend.Journal("DescribeInstances").back()["findings"]["answer"];
        if (*c.logged)
        {
            EXPECT_THAT(listed, IsEmpty()) << c.name;
            EXPECT_THAT(Log(), HasSubstr(c.logged)) << c.name;
        }
        else
        {
            EXPECT_TRUE(read.isMember("parsed")) << c.name << ": " << read["unreadable"].asString();
            EXPECT_EQ(listed, DescribeAsBotocore(read["parsed"])) << c.name;
        }
    }
    EXPECT_EQ(LogCount("EC2 error describing instances"), 3u);

    for (const char* operation : {"StartInstances", "StopInstances"})
        m_backend.Plan(operation, 200, "<StartInstancesResponse><instancesSet><item>", k_xml);
    EXPECT_FALSE(m_machines.StartInstance("i-0a1"));
    EXPECT_FALSE(m_machines.StopInstance("i-0a1"));
    EXPECT_THAT(Log(), HasSubstr("EC2 error starting instance i-0a1: the answer is not XML"));
    EXPECT_THAT(Log(), HasSubstr("EC2 error stopping instance i-0a1: the answer is not XML"));
}

TEST_F(Machines, ACommandAnswerThatIsNoJsonIsNoAcceptance)
{
    const std::string accepted = R"({"Command": {"CommandId": "c-1", "Status": "Pending"}})";
    const std::string deep = std::string(100000, '[');
    struct Case
    {
        const char* name;
        int status;
        std::string body;
        bool isAccepted;
        const char* logged;
    };
    const Case cases[] = {
        {"cut short", 200, accepted.substr(0, 20), false, "the answer is not JSON"},
        {"nested too deep", 200, deep, false, "the answer is not JSON"},
        {"another shape", 200, R"([{"Command": 3}])", true, ""},
        {"a command of four megabytes", 200,
         R"({"Command": {"CommandId": "c-1", "Comment": ")" + std::string(4 << 20, 'c') + R"("}})", true, ""},
        {"an empty answer", 200, "", true, ""},
        {"a refusal cut short", 400, R"({"__type": "com.amazonaws.ssm#Invalid)", false, "the service answered 400"},
        {"a refusal nested too deep", 400, deep, false, "the service answered 400"},
    };
    for (const Case& c : cases)
    {
        m_backend.Plan("SendCommand", c.status, c.body, k_commandJson);
        const size_t logged = LogCount("SSM error running PowerShell command: ");
        EXPECT_EQ(m_commands.SendPowerShellCommand("i-0a1", "dir", ""), c.isAccepted) << c.name;
        EXPECT_EQ(LogCount("SSM error running PowerShell command: ") - logged, c.isAccepted ? 0u : 1u) << c.name;
        EXPECT_THAT(Log(), HasSubstr(c.logged)) << c.name;
    }
}
