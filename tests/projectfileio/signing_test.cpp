/*
 * Exercises three ways to seal a project: signing it alone, signing it with an authority's answer,
 * and scrambling it with a custom key. The fixture plays the authority with a new key pair per
 * test, and Answer turns a request from GenerateKey into a signed reply. The custom key is read
 * from one fixed place outside the test folder, so tests that write it would disturb each other if
 * run at the same time.
 */
#include "projectfileio/projectfixture.h"

#include "configsettings/configmanager.h"
#include "projectfileio/signing.h"
#include "support/base/folderfiles.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"

#include <sodium.h>

using namespace ProjectIO;

namespace
{
using Bytes = std::vector<unsigned char>;

std::string Encode(const Bytes& bytes)
{
    // Large enough for the longest input, a 64-byte signature, which takes 88 characters and a
    // terminating zero.
    char text[128];
    return sodium_bin2base64(text, sizeof(text), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
}

class SigningTest : public ProjectFixture
{
protected:
    SigningTest() { crypto_sign_keypair(m_publicKey.data(), m_secretKey.data()); }
    // Runs after a failed test too, so no key file is left behind for the next one; removing an
    // absent file is no error.
    ~SigningTest() override { fs::remove(m_keyFile); }

    /// What the authority sends back.
    fs::path Answer(const std::string& request)
    {
        // The length of 32 bytes in base64, padding included. Two such fields follow the first
        // colon of the request with one character between them, so they start 1 and 46 characters
        // behind it.
        constexpr size_t k_fieldLength = 44;
        Bytes claim(64);
        for (size_t field = 0; field < 2; ++field)
            sodium_base642bin(&claim[32 * field], 32, &request[request.find(':') + 1 + field * (k_fieldLength + 1)],
                              k_fieldLength, nullptr, nullptr, nullptr, sodium_base64_VARIANT_ORIGINAL);
        Bytes proof(64);
        // The signature covers the 64 decoded bytes, not the text of the request.
        crypto_sign_detached(proof.data(), nullptr, claim.data(), claim.size(), m_secretKey.data());
        Save(m_folder / "signature.txt", request + ":" + Encode(proof) + "\n");
        return m_folder / "signature.txt";
    }

    Bytes m_publicKey = Bytes(crypto_sign_PUBLICKEYBYTES);
    Bytes m_secretKey = Bytes(crypto_sign_SECRETKEYBYTES);
    const fs::path m_keyFile = ZR::FileSystem::GetAbsolutePath("encryptionKey.txt", ZR::Location::ProgramData);
};

TEST_F(SigningTest, ASelfSignedProjectIsSealed)
{
    const std::string hash = Convert().GetProjectHash();
    EXPECT_FALSE(IsProjectSigned(File(".qzg")));

    // Without its index the file loses its hash, which signing computes again from the blocks.
    fs::resize_file(File(".qzg"), fs::file_size(File(".qzg")) - 1);
    ASSERT_TRUE(Sign(File(".qzg")));
    EXPECT_TRUE(IsProjectSigned(File(".qzg")));
    EXPECT_EQ(Open().GetProjectHash(), hash);
    EXPECT_FALSE(Sign(File(".qzg")));
    // Once sealed, a project takes neither a second signature nor another block.
    EXPECT_FALSE(Open().AddBlock(MakeBlock(0, 0), 0, 0, {}, false));

    std::string forged = Load(File(".qzg"));
    // This byte lies just ahead of the closing 256 bytes of the hash. Flipping one bit of it is
    // enough to break the seal.
    forged[forged.size() - 257] ^= 1;
    Save(File(".qzg"), forged);
    EXPECT_FALSE(IsProjectSigned(File(".qzg")));
}

TEST_F(SigningTest, OnlyTheAuthoritysSignatureOfThisProjectIsTaken)
{
    Convert();
    CreateProject(m_folder, "other");
    const std::string request = GenerateKey(File(".qzg"), m_folder);
    EXPECT_EQ(Load(m_folder / "cells_request.txt"), request);
    EXPECT_EQ(GenerateKey(m_folder / "missing.qzg", m_folder), "");
    // The answer is genuine, but the authority's public key is not configured yet, so there is
    // nothing to accept it by. The same answer is taken at the end of the test.
    EXPECT_FALSE(Sign(File(".qzg"), Answer(request)));

    ConfigManager::SetPersistent(false);
    ConfigManager::SetStringVariable("signatureVerificationKey", Encode(m_publicKey));
    // With the key configured, two answers must still fail: the bare request, which carries no
    // signature, and a properly signed answer that belongs to another project.
    EXPECT_FALSE(Sign(File(".qzg"), m_folder / "cells_request.txt"));
    EXPECT_FALSE(Sign(File(".qzg"), Answer(GenerateKey(m_folder / "other", m_folder))));
    EXPECT_TRUE(Sign(File(".qzg"), Answer(request)));
    EXPECT_TRUE(IsProjectSigned(File(".qzg")));
}

TEST_F(SigningTest, AScrambledProjectOpensOnlyWithItsKey)
{
    const std::string key(32, 'k');
    {
        Project project = Convert();
        project.RepeatPreviousFrame(1);
        project.SetCitation("confidential");

        // A key has to be 32 bytes long. One byte more makes the key file invalid, and nothing is
        // scrambled.
        ZR::ReplaceFile(m_keyFile, key + "!");
        EXPECT_FALSE(IsCustomKeyFileValid() || SignWithCustomKey(File(".qzg")));
        ZR::ReplaceFile(m_keyFile, key);
        ASSERT_TRUE(SignWithCustomKey(File(".qzg")));
        // The project stayed open while its file was scrambled and must go on reading its blocks.
        EXPECT_TRUE(ShowsFrame(project, 0, 0));
        EXPECT_EQ(OpenProjectWithKey(File(".qzg"), "wrong").GetStatus(), PS_INVALID);
    }
    const std::string files = Load(File(".qzg")) + Load(File(".qzm"));
    // Node 1 is noise and therefore stored raw, so in a clear file its first row of 7 voxels, 14
    // bytes, would be found as it is.
    EXPECT_EQ(files.find(std::string(reinterpret_cast<const char*>(MakeBlock(0, 1).GetData()), 14)), files.npos);
    // A zip archive starts with "PK", so other bytes show that the snapshot is scrambled too.
    EXPECT_NE(Load(File(".qzm")).substr(0, 2), "PK");
    EXPECT_FALSE(fs::exists(File(".bak")));
    EXPECT_TRUE(IsProjectSigned(File(".qzg")));
    EXPECT_EQ(Open().GetCitation(), "confidential");

    fs::remove(m_keyFile);
    EXPECT_EQ(Open().GetStatus(), PS_INVALID);
    EXPECT_THAT(OpenProjectWithKey(File(".qzg"), "wrong").GetLastError(),
                testing::HasSubstr("Can not decrypt zip file!"));
    // Failed attempts to open must leave both files as they were, byte for byte.
    EXPECT_EQ(Load(File(".qzg")) + Load(File(".qzm")), files);
    // Opening for import tells the frame count although the key file is gone and no key is given.
    EXPECT_EQ(OpenProjectForImportingEncrypted(File(".qzg")).GetFrameCount(), 2);

    // Without a snapshot to try it on, another key is found out by the first block, which is not the header's fault.
    fs::rename(File(".qzm"), File(".qzm.kept"));
    const std::string refusal = OpenProjectWithKey(File(".qzg"), "wrong").GetLastError();
    EXPECT_THAT(refusal, testing::HasSubstr("do not unscramble with the key given"));
    EXPECT_THAT(refusal, testing::Not(testing::HasSubstr("header")));
    fs::rename(File(".qzm.kept"), File(".qzm"));

    Project project = OpenProjectWithKey(File(".qzg"), key);
    EXPECT_TRUE(ShowsFrame(project, 0, 0) && ShowsFrame(project, 1, 0));
}

// The scrambled flag is a single bit: where the first block reads only the other way, the project opens that way, and
// says so. A scrambled project read as clear would show its snapshot as damaged and set it aside.
TEST_F(SigningTest, AScrambledFlagThatDisagreesWithTheBlocksGivesWayOrRefusesBeforeTheSnapshotIsRead)
{
    const std::string key(32, 'k');
    struct Case
    {
        const char* damage;
        bool isScrambled;
        bool hasKeyFile;
        /// Of the notice, or else of the refusal.
        const char* said;
        bool opens;
    };
    // Where the flag is lost, the blocks can be tried as scrambled only if a key is at hand, so
    // without one the project is refused. Clear blocks need no key, so a flag wrongly set gives
    // way in both cases.
    const Case cases[] = {
        {"flag lost, key file there", true, true, "says that its blocks are clear, where they are scrambled", true},
        {"flag lost, no key file", true, false, "Its first block is damaged", false},
        {"flag set, no key file", false, false, "says that its blocks are scrambled, where they are clear", true},
        {"flag set, key file there", false, true, "says that its blocks are scrambled, where they are clear", true},
    };
    for (const Case& test : cases)
    {
        fs::remove_all(m_folder / "cells");
        {
            Project project = Convert();
            project.SetCitation("confidential");
        }
        // Written in every case because scrambling needs it, and taken away again below where the
        // case wants none.
        ZR::ReplaceFile(m_keyFile, key);
        if (test.isScrambled)
        {
            ASSERT_TRUE(SignWithCustomKey(File(".qzg")));
        }
        if (!test.hasKeyFile)
            fs::remove(m_keyFile);

        std::string damaged = Load(File(".qzg"));
        // The flags are a 32-bit field at offset 4, so bit 2 of byte 6 is 0x20000 of the field,
        // the scrambled flag.
        damaged[6] ^= 2;
        Save(File(".qzg"), damaged);
        // Takes in the whole folder, so a snapshot set aside under another name would show as well
        // as a changed file.
        const std::map<std::string, std::string> files = LoadFolder(m_folder / "cells");
        {
            Project project = Open();
            if (test.opens)
            {
                EXPECT_THAT(project.GetNotices(), testing::ElementsAre(testing::HasSubstr(test.said))) << test.damage;
                EXPECT_TRUE(ShowsFrame(project, 0, 0)) << test.damage;
                EXPECT_EQ(project.GetCitation(), "confidential") << test.damage;
            }
            else
                EXPECT_THAT(project.GetLastError(), testing::HasSubstr(test.said)) << test.damage;
        }
        EXPECT_TRUE(LoadFolder(m_folder / "cells") == files) << test.damage;
    }
}
} // namespace
