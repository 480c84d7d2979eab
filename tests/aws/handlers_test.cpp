#include "aws/cloudaccount.h"
#include "aws/ec2handler.h"
#include "aws/ssmhandler.h"
#include "configsettings/configmanager.h"
#include "fakecloud.h"

#include <json/json.h>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

namespace
{
constexpr const char* k_instances = R"(<DescribeInstancesResponse xmlns="http://ec2.amazonaws.com/doc/2016-11-15/">
  <reservationSet>
    <item><instancesSet>
      <item><instanceId>i-1</instanceId><instanceState><code>16</code><name>running</name></instanceState></item>
      <item><instanceId>i-2</instanceId><instanceState><code>80</code><name>stopped</name></instanceState></item>
    </instancesSet></item>
    <item><instancesSet>
      <item><instanceId>i-3</instanceId><instanceState><code>0</code><name>pending</name></instanceState></item>
    </instancesSet></item>
  </reservationSet>
  <nextToken>more</nextToken>
</DescribeInstancesResponse>)";

std::vector<std::string> Describe(const std::vector<EC2Handler::InstanceDetails>& instances)
{
    std::vector<std::string> texts;
    for (const auto& instance : instances)
        texts.push_back(instance.instanceID + " " + instance.instanceState);
    return texts;
}

class Machines : public CloudTest
{
protected:
    Machines()
    {
        m_cloud.instancesAnswer = k_instances;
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

TEST_F(Machines, ListsTheUsersMachinesInTheOrderOfTheAnswerAndSignsEveryRequest)
{
    EXPECT_THAT(Describe(m_machines.DescribeInstances()), ElementsAre("i-1 running", "i-2 stopped", "i-3 pending"));
    EXPECT_TRUE(m_machines.StartInstance("i-2"));
    EXPECT_TRUE(m_machines.StopInstance("i-1"));

    const std::vector<HttpRequest> requests = m_cloud.GetRequests();
    ASSERT_EQ(requests.size(), 3u) << "one page only: the continuation is not followed";
    EXPECT_EQ(requests[0].body,
              "Action=DescribeInstances&Version=2016-11-15&Filter.1.Name=tag%3AUserID&Filter.1.Value.1=id%2042");
    EXPECT_EQ(requests[1].body, "Action=StartInstances&Version=2016-11-15&InstanceId.1=i-2");
    EXPECT_EQ(requests[2].body, "Action=StopInstances&Version=2016-11-15&InstanceId.1=i-1");
    EXPECT_THAT(requests[0].headers.at("authorization"), HasSubstr("Credential=AKID/"));
    EXPECT_THAT(requests[0].headers.at("authorization"), HasSubstr("/us-east-2/ec2/aws4_request"));
    EXPECT_EQ(requests[0].headers.at("x-amz-security-token"), "SESSION");
    EXPECT_THAT(Log(), Not(HasSubstr("SECRET")));
    ExpectRequestsRight({
        {0, "ec2", "DescribeInstances", R"({"Filters": [{"Name": "tag:UserID", "Values": ["id 42"]}]})"},
        {1, "ec2", "StartInstances", R"({"InstanceIds": ["i-2"]})"},
        {2, "ec2", "StopInstances", R"({"InstanceIds": ["i-1"]})"},
    });
}

TEST_F(Machines, SendsThePowerShellScriptWithItsWorkingDirectoryOnlyWhenOneIsGiven)
{
    EXPECT_TRUE(m_commands.SendPowerShellCommand("i-1", "Get-Date", "C:\\Work"));
    EXPECT_TRUE(m_commands.SendPowerShellCommand("i-1", "Get-Date", ""));

    const std::vector<HttpRequest> requests = m_cloud.GetRequests();
    ASSERT_EQ(requests.size(), 2u);
    Json::Value first, second;
    ASSERT_TRUE(Json::Reader().parse(requests[0].body, first));
    ASSERT_TRUE(Json::Reader().parse(requests[1].body, second));
    EXPECT_EQ(first["DocumentName"].asString(), "AWS-RunPowerShellScript");
    EXPECT_EQ(first["InstanceIds"][0].asString(), "i-1");
    EXPECT_EQ(first["Parameters"]["commands"][0].asString(), "Get-Date");
    EXPECT_EQ(first["Parameters"]["workingDirectory"][0].asString(), "C:\\Work");
    EXPECT_FALSE(second["Parameters"].isMember("workingDirectory"));
    EXPECT_EQ(requests[0].headers.at("x-amz-target"), "AmazonSSM.SendCommand");
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/x-amz-json-1.1");
    EXPECT_THAT(requests[0].headers.at("authorization"), HasSubstr("/us-east-2/ssm/aws4_request"));
    const std::string command = R"({"InstanceIds": ["i-1"], "DocumentName": "AWS-RunPowerShellScript", )"
                                R"("Parameters": {"commands": ["Get-Date"])";
    ExpectRequestsRight({
        {0, "ssm", "SendCommand", command + R"(, "workingDirectory": ["C:\\Work"]}})"},
        {1, "ssm", "SendCommand", command + "}}"},
    });
}

TEST_F(Machines, OnlyTheExactExpiredTokenErrorRefreshesOnceAndRetriesWithTheNewCredentials)
{
    AnswerLoginsWith("new");
    for (const auto& [code, isRetried] : {std::pair{"ExpiredToken", true},
                                          {"expiredtoken", false},
                                          {"ExpiredTokenException", false},
                                          {"AuthFailure", false}})
    {
        int refusals = 0;
        std::string retriedWith;
        m_cloud.Interject([&, code = std::string(code)](const HttpRequest& request) -> std::optional<HttpReply> {
            if (refusals++ == 0)
                return HttpReply{400, "<Response><Errors><Error><Code>" + code +
                                          "</Code><Message>token gone</Message></Error></Errors></Response>"};
            retriedWith = request.headers.at("authorization");
            return std::nullopt;
        });
        const bool isStarted = m_machines.StartInstance("i-1");
        EXPECT_EQ(isStarted, isRetried) << code;
        EXPECT_EQ(refusals, isRetried ? 2 : 1) << code;
        if (isRetried)
            EXPECT_THAT(retriedWith, HasSubstr("Credential=newAKID/")) << "the retry takes the refreshed credentials";
        else
            EXPECT_THAT(Log(), HasSubstr("EC2 error starting instance i-1: token gone")) << code;
        m_machines.SetCredentials();
    }
    ExpectRequestsRight();
}

TEST_F(Machines, AFailedRefreshKeepsTheFirstErrorAndDoesNotRepeatTheRequest)
{
    AnswerLoginsWith("", false);
    int requests = 0;
    m_cloud.Interject([&](const HttpRequest&) -> std::optional<HttpReply> {
        ++requests;
        return HttpReply::Json(R"({"__type": "com.amazonaws.ssm#ExpiredToken", "message": "first error"})", 400);
    });
    EXPECT_FALSE(m_commands.SendPowerShellCommand("i-1", "dir", ""));
    EXPECT_EQ(requests, 1);
    EXPECT_THAT(Log(), HasSubstr("SSM error running PowerShell command: first error"));
}

TEST_F(Machines, AfterClearingTheCredentialsNothingGoesOutSigned)
{
    m_machines.ClearCredentials();
    m_commands.ClearCredentials();
    EXPECT_THAT(m_machines.DescribeInstances(), IsEmpty());
    EXPECT_FALSE(m_machines.StopInstance("i-1"));
    EXPECT_FALSE(m_commands.SendPowerShellCommand("i-1", "dir", ""));
    EXPECT_THAT(m_cloud.GetRequests(), IsEmpty());
    EXPECT_THAT(Log(), HasSubstr("EC2 error describing instances: no cloud credentials"));
    EXPECT_THAT(Log(), HasSubstr("line:"));

    m_machines.SetCredentials();
    EXPECT_EQ(m_machines.DescribeInstances().size(), 3u);
}

TEST_F(Machines, APlainHttpEndpointIsSentNothing)
{
    ConfigManager::SetStringVariable("awsEC2Endpoint", "http://127.0.0.1:1");
    m_machines.SetCredentials();
    EXPECT_THAT(m_machines.DescribeInstances(), IsEmpty());
    EXPECT_THAT(Log(), HasSubstr("EC2 error describing instances: the cloud is reached over https only"));
}

TEST_F(Machines, ARefusalOrAnUnreachableServiceGivesAnEmptyListAndALine)
{
    m_cloud.Interject([](const HttpRequest&) { return std::optional(HttpReply{503, "Service Unavailable"}); });
    EXPECT_THAT(m_machines.DescribeInstances(), IsEmpty());
    EXPECT_THAT(Log(), HasSubstr("EC2 error describing instances"));

    m_cloud.instancesAnswer = "<DescribeInstancesResponse><reservationSet/></DescribeInstancesResponse>";
    m_cloud.Interject({});
    const size_t logged = Log().size();
    EXPECT_THAT(m_machines.DescribeInstances(), IsEmpty());
    EXPECT_EQ(Log().size(), logged) << "no machine is no error";
}
