#include "pacs/dicomquery.h"

#include "configsettings/configmanager.h"
#include "online/http/urlresponse.h"
#include "pacs/dicomnetwork.h"
#include "pacs/dicomstore.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrlog.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdict.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmnet/diutil.h>
#include <dcmtk/dcmnet/scu.h>
#include <dcmtk/oflog/oflog.h>

#include <json/value.h>
#include <json/writer.h>

#include <boost/filesystem/operations.hpp>

#include <cstdio>
#include <iomanip>
#include <mutex>
#include <random>

#include <unistd.h>

namespace
{
constexpr const char* k_serverListSetting = "dicomServerJsonStr";
constexpr const char* k_retrieveFolder = "TempDCM";
/// Where the archive sends the study during a retrieve.
constexpr uint16_t k_storePort = 1117;

OFLogger s_queryLog = OFLog::getLogger("dcmtk.dcmnet");
OFLogger s_retrieveLog = OFLog::getLogger("dcmtk.apps.movescu");

/// Retrieves share the store's fixed port.
std::mutex s_retrieveMutex;

/// Why an operation did not do its work, in a sentence for its caller; nothing when it did.
using Failure = std::optional<std::string>;

const char* const k_uncompressedSyntaxes[] = {UID_LittleEndianExplicitTransferSyntax,
                                              UID_BigEndianExplicitTransferSyntax,
                                              UID_LittleEndianImplicitTransferSyntax};

/// A member of the stored list as text, whatever its JSON type.
std::string ReadMember(const Json::Value& server, const char* name)
{
    const Json::Value& member = server[name];
    return member.isConvertibleTo(Json::stringValue) ? member.asString() : std::string();
}

/// Whether a move's final status is a warning or an error, which it logs; success and cancel are clean ends.
bool HasMoveEndedBadly(Uint16 status)
{
    const bool isClean =
        status == STATUS_Success || status == STATUS_MOVE_Cancel_SubOperationsTerminatedDueToCancelIndication;
    if (status == STATUS_MOVE_Warning_SubOperationsCompleteOneOrMoreFailures)
        OFLOG_WARN(s_retrieveLog, "Move response with warning status (" << DU_cmoveStatusString(status) << ")");
    else if (!isClean)
        OFLOG_WARN(s_retrieveLog, "Move response with error status (" << DU_cmoveStatusString(status) << ")");
    OFLOG_INFO(s_retrieveLog, "Received Final Move Response (" << DU_cmoveStatusString(status) << ")");
    return !isClean;
}

/// A message ID for a move that no one but the archive it is sent to can know, so that a stranger cannot name the move
/// as the originator of its copies: the archive names it as it came. Message IDs are 16 bits, and 0 is none.
Uint16 DrawMoveMessageId()
{
    std::random_device source;
    return std::uniform_int_distribution<Uint16>(1, 0xFFFF)(source);
}

/// The toolkit's service user, telling of each pending move response as it arrives.
class ServiceUser : public DcmSCU
{
public:
    /// As the toolkit's `sendMOVERequest`, which numbers a move as the association's next message, under a message
    /// ID of the caller's.
    OFCondition SendMove(T_ASC_PresentationContextID context, Uint16 messageId, const std::string& destination,
                         DcmDataset& identifier, OFList<RetrieveResponse*>& responses)
    {
        if (!isConnected())
            return DIMSE_ILLEGALASSOCIATION;
        OFString sopClass, syntax;
        findPresentationContext(context, sopClass, syntax);
        if (sopClass.empty())
            return DIMSE_NOVALIDPRESENTATIONCONTEXTID;
        T_DIMSE_Message message{};
        message.CommandField = DIMSE_C_MOVE_RQ;
        T_DIMSE_C_MoveRQ& request = message.msg.CMoveRQ;
        request.MessageID = messageId;
        request.Priority = DIMSE_PRIORITY_MEDIUM;
        request.DataSetType = DIMSE_DATASET_PRESENT;
        OFStandard::strlcpy(request.AffectedSOPClassUID, sopClass.c_str(), sizeof request.AffectedSOPClassUID);
        OFStandard::strlcpy(request.MoveDestination, destination.c_str(), sizeof request.MoveDestination);
        OFLOG_INFO(s_retrieveLog, "Sending Move Request (MsgID " << messageId << ")");
        OFCondition result = sendDIMSEMessage(context, &message, &identifier);
        for (OFBool waitForNext = OFTrue; result.good() && waitForNext;)
            result = ReceiveMoveResponse(responses, waitForNext);
        return result;
    }

private:
    /// Receives the next response to the move and hands it to `handleMOVEResponse`, which says whether another follows.
    OFCondition ReceiveMoveResponse(OFList<RetrieveResponse*>& responses, OFBool& waitForNext)
    {
        T_ASC_PresentationContextID context = 0;
        T_DIMSE_Message message{};
        DcmDataset* statusDetail = nullptr;
        OFCondition result = receiveDIMSECommand(&context, &message, &statusDetail);
        if (result.bad())
            return result;
        if (message.CommandField != DIMSE_C_MOVE_RSP)
        {
            delete statusDetail;
            OFLOG_ERROR(s_retrieveLog, "Expected C-MOVE response but received DIMSE command 0x"
                                           << STD_NAMESPACE hex << STD_NAMESPACE setfill('0') << STD_NAMESPACE setw(4)
                                           << OFstatic_cast(unsigned, message.CommandField));
            return DIMSE_BADCOMMANDTYPE;
        }
        const T_DIMSE_C_MoveRSP& answer = message.msg.CMoveRSP;
        auto* response = new RetrieveResponse;
        response->m_affectedSOPClassUID = answer.AffectedSOPClassUID;
        response->m_messageIDRespondedTo = answer.MessageIDBeingRespondedTo;
        response->m_status = answer.DimseStatus;
        response->m_numberOfRemainingSubops = answer.NumberOfRemainingSubOperations;
        response->m_numberOfCompletedSubops = answer.NumberOfCompletedSubOperations;
        response->m_numberOfFailedSubops = answer.NumberOfFailedSubOperations;
        response->m_numberOfWarningSubops = answer.NumberOfWarningSubOperations;
        response->m_statusDetail = statusDetail;
        responses.push_back(response);
        if (answer.DataSetType != DIMSE_DATASET_NULL)
            if (result = receiveDIMSEDataset(&context, &response->m_dataset); result.bad())
                return result;
        return handleMOVEResponse(context, response, waitForNext);
    }

    OFCondition handleMOVEResponse(const T_ASC_PresentationContextID context, RetrieveResponse* response,
                                   OFBool& waitForNext) override
    {
        if (response->m_status == STATUS_Pending)
            OFLOG_INFO(s_retrieveLog, "Received Move Response " << ++m_pendingCount << " ("
                                                                << DU_cmoveStatusString(response->m_status) << ")");
        return DcmSCU::handleMOVEResponse(context, response, waitForNext);
    }

    unsigned m_pendingCount = 0;
};

/// An association with the archive, proposing each class with the three uncompressed syntaxes.
class Association
{
public:
    Association(const DicomServerInfo& server, uint16_t port, std::initializer_list<const char*> classes)
        : m_address(server.host + ":" + std::to_string(port)), m_calledTitle(server.aeTitle)
    {
        OFList<OFString> syntaxes;
        for (const char* syntax : k_uncompressedSyntaxes)
            syntaxes.push_back(syntax);
        m_scu.setAETitle(DicomNetwork::GetOwnTitle().c_str());
        m_scu.setPeerHostName(server.host.c_str());
        m_scu.setPeerPort(port);
        m_scu.setPeerAETitle(server.aeTitle.c_str());
        m_scu.setConnectionTimeout(DicomNetwork::k_timeoutSeconds);
        m_scu.setACSETimeout(DicomNetwork::k_timeoutSeconds);
        m_scu.setDIMSEBlockingMode(DIMSE_NONBLOCKING);
        m_scu.setDIMSETimeout(DicomNetwork::k_timeoutSeconds);
        for (const char* sopClass : classes)
            m_scu.addPresentationContext(sopClass, syntaxes);
    }
    ~Association()
    {
        if (m_scu.isConnected())
            m_scu.releaseAssociation();
    }

    /// Why no association could be made, which it logs; nothing once it is made.
    Failure Open(const OFLogger& log)
    {
        if (m_address.size() >= k_maxAddressLength)
        {
            OFLOG_WARN(log, "The archive's host name is too long for an association");
            return "its host name is too long.";
        }
        if (const OFCondition result = m_scu.initNetwork(); result.bad())
        {
            OFLOG_ERROR(log, "Unable to set up the network: " << result.text());
            return std::string("the network cannot be set up (") + result.text() + ").";
        }
        if (const OFCondition result = m_scu.negotiateAssociation(); result.bad())
        {
            OFLOG_ERROR(log, "Unable to negotiate association: " << result.text());
            return DescribeRefusal(result);
        }
        return std::nullopt;
    }

    /// The accepted context of the class, preferring the syntaxes in their order; 0 for none.
    T_ASC_PresentationContextID FindContext(const char* sopClass)
    {
        for (const char* syntax : k_uncompressedSyntaxes)
            if (const T_ASC_PresentationContextID id = m_scu.findPresentationContextID(sopClass, syntax))
                return id;
        return 0;
    }

    ServiceUser& Get() { return m_scu; }

    /// Where `last` says that the archive fell silent for a whole timeout, closes the connection at once: a release or
    /// an abort would wait for the archive again.
    bool GiveUpIfSilent(const OFCondition& last, const OFLogger& log)
    {
        if (last != DIMSE_NODATAAVAILABLE || !m_scu.isConnected())
            return false;
        OFLOG_ERROR(log,
                    "The archive said nothing for " << DicomNetwork::k_timeoutSeconds << " s: closing the connection");
        m_scu.closeAssociation(DCMSCU_PEER_ABORTED_ASSOCIATION);
        return true;
    }

    /// Ends the association after a move that ended with `moved`: a release if the move request went through, else
    /// an abort, unless the archive aborted first or fell silent. The toolkit tells of the release and the abort
    /// itself.
    void EndAfterMove(const OFCondition& moved)
    {
        if (moved.good())
            m_scu.releaseAssociation();
        else if (GiveUpIfSilent(moved, s_retrieveLog))
            return;
        else if (moved == DUL_PEERABORTEDASSOCIATION)
            OFLOG_INFO(s_retrieveLog, "Peer Aborted Association");
        else
        {
            if (moved == DUL_PEERREQUESTEDRELEASE)
                OFLOG_ERROR(s_retrieveLog, "Protocol Error: Peer requested release (Aborting)");
            else
                OFLOG_ERROR(s_retrieveLog, "Move SCU Failed: " << moved.text());
            m_scu.abortAssociation();
        }
    }

private:
    /// What the toolkit's reason for a failed negotiation means for the user, and the reason itself.
    std::string DescribeRefusal(const OFCondition& result) const
    {
        std::string meaning;
        switch (result.module() == OFM_dcmnet ? result.code() : 0)
        {
        case DULC_ASSOCIATIONREJECTED:
            meaning = "the archive rejected it, so its title may not be " + m_calledTitle +
                      ", or it may not know this system as " + m_scu.getAETitle().c_str();
            break;
        case DULC_TCPINITERROR:
        case DULC_UNKNOWNHOST:
            meaning = "nothing answers at " + m_address + ", so the archive's host or port may be wrong";
            break;
        case DULC_UNRECOGNIZEDPDUTYPE:
        case DULC_ILLEGALPDU:
        case DULC_ILLEGALPDULENGTH:
        case DULC_UNSUPPORTEDPEERPROTOCOL:
            meaning = "what answers at " + m_address + " does not speak DICOM, so the archive's port may be wrong";
            break;
        case DULC_READTIMEOUT:
            meaning = "the archive did not answer for " + std::to_string(DicomNetwork::k_timeoutSeconds) + " s";
            break;
        default:
            return std::string(result.text()) + ".";
        }
        return meaning + " (" + result.text() + ").";
    }

    /// The room that an association has for "host:port", its end included.
    static constexpr size_t k_maxAddressLength = sizeof(DUL_ASSOCIATESERVICEPARAMETERS::calledPresentationAddress);

    std::string m_address;
    std::string m_calledTitle;
    ServiceUser m_scu;
};

std::string GetText(DcmDataset& dataset, const DcmTagKey& tag)
{
    OFString value;
    dataset.findAndGetOFString(tag, value);
    return value.c_str();
}

/// The studies that a search found, and the status that ended it.
struct SearchEnd
{
    std::vector<DicomEntry> studies;
    Uint16 status = STATUS_Success;
};

SearchEnd ReadSearchEnd(OFList<QRResponse*>& responses)
{
    SearchEnd end;
    for (QRResponse* response : responses)
    {
        if (DcmDataset* study = response->m_dataset)
            end.studies.push_back({GetText(*study, DCM_PatientName), GetText(*study, DCM_PatientID),
                                   GetText(*study, DCM_StudyDate), GetText(*study, DCM_StudyInstanceUID),
                                   GetText(*study, DCM_StudyDescription), GetText(*study, DCM_ModalitiesInStudy)});
        end.status = response->m_status;
        delete response;
    }
    return end;
}

/// Why a search that the archive ended with `status` may lack matches, as a failure or a cancel that was never asked
/// for; nothing where it ended with success, or a warning.
Failure DescribeCutSearch(Uint16 status)
{
    if (DICOM_SUCCESS_STATUS(status) || DICOM_WARNING_STATUS(status))
        return std::nullopt;
    if (DICOM_CANCEL_STATUS(status))
        return std::string("the archive cancelled the search, which was not asked for");
    char code[8];
    std::snprintf(code, sizeof code, "%04X", unsigned(status));
    return std::string("the archive ended the search with the status ") + code + " (" + DU_cfindStatusString(status) +
           ")";
}

void QueryImpl(const DicomServerInfo& server, uint16_t port, DcmDataset& identifier, std::vector<DicomEntry>& studies)
{
    Association association(server, port,
                            {UID_FINDStudyRootQueryRetrieveInformationModel,
                             UID_MOVEStudyRootQueryRetrieveInformationModel,
                             UID_MOVEPatientRootQueryRetrieveInformationModel, UID_VerificationSOPClass});
    if (const Failure refused = association.Open(s_queryLog))
        return;
    if (const T_ASC_PresentationContextID echo = association.FindContext(UID_VerificationSOPClass))
        if (const OFCondition result = association.Get().sendECHORequest(echo); result.bad())
        {
            OFLOG_ERROR(s_queryLog, "Could not process C-ECHO with the server: " << result.text());
            if (association.GiveUpIfSilent(result, s_queryLog))
                return;
        }

    const T_ASC_PresentationContextID context = association.FindContext(UID_FINDStudyRootQueryRetrieveInformationModel);
    if (!context)
    {
        OFLOG_ERROR(s_queryLog, "There is no uncompressed presentation context for Study Root FIND");
        return;
    }

    OFList<QRResponse*> responses;
    const OFCondition result = association.Get().sendFINDRequest(context, &identifier, &responses);
    const SearchEnd end = ReadSearchEnd(responses);
    if (result.bad())
    {
        OFLOG_ERROR(s_queryLog, "Unable to retrieve all studies: " << result.text());
        association.GiveUpIfSilent(result, s_queryLog);
        return;
    }
    if (const Failure cut = DescribeCutSearch(end.status))
    {
        OFLOG_ERROR(s_queryLog, "Unable to retrieve all studies: " << cut->c_str());
        return;
    }
    OFLOG_INFO(s_queryLog, "There are " << end.studies.size() << " studies available");
    studies.insert(studies.end(), end.studies.begin(), end.studies.end());
}

/// The final answer to a move.
struct MoveEnd
{
    Uint16 status = STATUS_Success;
    /// The sub-operations that the archive counts, each an instance it sent or tried to.
    unsigned subOperations = 0;
};

MoveEnd ReadMoveEnd(OFList<RetrieveResponse*>& responses)
{
    MoveEnd end;
    for (RetrieveResponse* response : responses)
    {
        end.status = response->m_status;
        end.subOperations = unsigned(response->m_numberOfCompletedSubops) + response->m_numberOfFailedSubops +
                            response->m_numberOfWarningSubops + response->m_numberOfRemainingSubops;
        if (response->m_statusDetail)
            OFLOG_DEBUG(s_retrieveLog, "Status Detail:" << OFendl << DcmObject::PrintHelper(*response->m_statusDetail));
        delete response;
    }
    return end;
}

/// Whether a move that ended so brought the study: the archive said it sent every instance, and the store wrote as
/// many as the archive counts, and at least one. The archive may find nothing to send and say so with success, end with
/// a cancel that was never asked for, or count instances that it sent to another store under this system's title.
Failure JudgeMove(const OFCondition& moved, const MoveEnd& end, int storedCount)
{
    if (moved.bad())
        return std::string("The move failed: ") + moved.text() + ".";
    const std::string stored =
        end.subOperations ? "the store wrote " + std::to_string(storedCount) + " of the " +
                                std::to_string(end.subOperations) + " instances that the archive counts."
                          : "the archive counts no instance, and the store wrote " + std::to_string(storedCount) + ".";
    if (HasMoveEndedBadly(end.status))
        return std::string("The move ended with the status ") + DU_cmoveStatusString(end.status) + "; " + stored;
    if (end.status != STATUS_Success)
        return "The archive cancelled the move, which was not asked for; " + stored;
    if (storedCount == 0 && end.subOperations == 0)
        return std::string("The archive found no instance of the study under that patient to send.");
    if (storedCount == 0)
        return "No instance of the study was stored: " + stored;
    if (unsigned(storedCount) < end.subOperations)
        return "Not every instance of the study was stored: " + stored;
    return std::nullopt;
}

/// Asks the archive to send one study to this system's store, and waits until it has.
Failure RetrieveDICOM(const DicomServerInfo& server, uint16_t port, const std::string& patientID,
                      const std::string& studyInstanceUid, const boost::filesystem::path& folder)
{
    if (!dcmDataDict.isDictionaryLoaded())
        OFLOG_WARN(s_retrieveLog,
                   "no data dictionary loaded, check environment variable: " << DCM_DICT_ENVIRONMENT_VARIABLE);
    if (!boost::filesystem::is_directory(folder))
    {
        OFLOG_FATAL(s_retrieveLog, "specified output directory does not exist");
        return "The folder for the study does not exist.";
    }
    if (access(folder.c_str(), W_OK) != 0)
    {
        OFLOG_FATAL(s_retrieveLog, "specified output directory is not writeable");
        return "The folder for the study cannot be written to.";
    }

    const std::string ownTitle = DicomNetwork::GetOwnTitle();
    const Uint16 moveMessageId = DrawMoveMessageId();
    DicomStore store({k_storePort, ownTitle, folder, studyInstanceUid, server.aeTitle, moveMessageId});
    if (!store.Start())
        return "The store cannot listen on port " + std::to_string(k_storePort) + ".";

    Association association(
        server, port,
        {UID_FINDPatientRootQueryRetrieveInformationModel, UID_MOVEPatientRootQueryRetrieveInformationModel});
    if (const Failure refused = association.Open(s_retrieveLog))
        return "No association with the archive could be made: " + *refused;
    const T_ASC_PresentationContextID context =
        association.FindContext(UID_MOVEPatientRootQueryRetrieveInformationModel);
    if (!context)
    {
        OFLOG_FATAL(s_retrieveLog, "No Acceptable Presentation Contexts");
        return "The archive accepts no retrieve.";
    }

    DcmDataset identifier;
    identifier.putAndInsertString(DCM_QueryRetrieveLevel, "STUDY");
    identifier.putAndInsertString(DCM_PatientID, patientID.c_str());
    identifier.putAndInsertString(DCM_StudyInstanceUID, studyInstanceUid.c_str());
    OFList<RetrieveResponse*> responses;
    const OFCondition moved = association.Get().SendMove(context, moveMessageId, ownTitle, identifier, responses);
    const MoveEnd end = ReadMoveEnd(responses);
    if (moved.bad())
        OFLOG_ERROR(s_retrieveLog, "Move Request Failed: " << moved.text());
    association.EndAfterMove(moved);
    Failure failure = JudgeMove(moved, end, store.GetStoredCount());
    if (const std::string cuts = store.DescribeCuts(); failure && !cuts.empty())
        *failure += " " + cuts;
    return failure;
}

boost::filesystem::path ResetRetrieveFolder()
{
    ZR::FileSystem::Delete(k_retrieveFolder, ZR::Location::LocalAppData);
    const boost::filesystem::path folder =
        ZR::FileSystem::GetAbsolutePath(k_retrieveFolder, ZR::Location::LocalAppData);
    boost::filesystem::create_directories(folder);
    return folder;
}
} // namespace

std::vector<DicomServerInfo> DICOMQuery::LoadServers()
{
    const std::string text = ConfigManager::GetEarlyStringVariable(k_serverListSetting, "");
    Json::Value list;
    WebUtils::ParseJsonPartly(text, list);
    std::vector<DicomServerInfo> servers;
    if (!list.isArray() && !list.isObject())
        return servers;
    for (const Json::Value& server : list)
        if (server.isObject())
            servers.push_back({ReadMember(server, "name"), ReadMember(server, "aeTitle"), ReadMember(server, "host"),
                               ReadMember(server, "port")});
    return servers;
}

void DICOMQuery::SaveServers(std::vector<DicomServerInfo> servers)
{
    Json::Value list;
    for (const DicomServerInfo& server : servers)
    {
        Json::Value entry;
        entry["name"] = server.name;
        entry["aeTitle"] = server.aeTitle;
        entry["host"] = server.host;
        entry["port"] = server.port;
        list.append(entry);
    }
    ConfigManager::SetStringVariable(k_serverListSetting, Json::StyledWriter().write(list));
}

std::vector<DicomEntry> DICOMQuery::Query(DicomServerInfo server, const DicomEntry& filter)
{
    std::vector<DicomEntry> studies;
    const std::optional<uint16_t> port = DicomNetwork::ParsePort(server.port);
    if (!port)
    {
        OFLOG_ERROR(s_queryLog, "Not a port from 1 to 65535: " << server.port.c_str());
        return studies;
    }

    DcmDataset identifier;
    for (const auto& [tag, value] : {std::pair{DCM_QueryRetrieveLevel, std::string("STUDY")},
                                     {DCM_StudyInstanceUID, std::string()},
                                     {DCM_PatientName, filter.name},
                                     {DCM_PatientID, filter.id},
                                     {DCM_StudyDate, filter.studyDate},
                                     {DCM_StudyID, std::string()},
                                     {DCM_StudyDescription, std::string()},
                                     {DCM_ModalitiesInStudy, filter.modality}})
        identifier.putAndInsertString(tag, value.c_str());
    QueryImpl(server, *port, identifier, studies);
    return studies;
}

void DICOMQuery::Load(DicomServerInfo server, const std::string& patientID, const std::string& studyID)
{
    Retrieve(server, patientID, studyID);
}

std::optional<std::string> DICOMQuery::Retrieve(const DicomServerInfo& server, const std::string& patientID,
                                                const std::string& studyID)
{
    const std::scoped_lock lock(s_retrieveMutex);
    const boost::filesystem::path folder = ResetRetrieveFolder();
    const std::optional<uint16_t> port = DicomNetwork::ParsePort(server.port);
    Failure failure;
    try
    {
        if (!port)
            failure = "Not a port from 1 to 65535: " + server.port + ".";
        else if (!DicomNetwork::IsValidUid(studyID))
            failure = "Not a Study Instance UID: " + studyID + ".";
        else
            failure = RetrieveDICOM(server, *port, patientID, studyID, folder);
    }
    catch (const std::exception& error)
    {
        OFLOG_ERROR(s_retrieveLog, "The retrieve failed: " << error.what());
        failure = std::string("The retrieve failed: ") + error.what() + ".";
    }
    if (!failure)
        return std::nullopt;
    const std::string text = "Could not load study " + studyID + " from " + server.host + ". " + *failure;
    QZWARNING("%s", text.c_str());
    return text;
}
