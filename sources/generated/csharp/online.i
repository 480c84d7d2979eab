// Online services: the account, usage, updates, cloud storage and machines, picture archives and launch links.

%ignore UserAuthenticator::Result;
%header_file("online/userauthenticator.h")

%ignore VersionChecker::UpdateState;
%ignore VersionChecker::Answer;
%header_file("online/versionchecker.h")

%header_file("usagereporter/usagereporter.h")

// A retrieve that fails is an error of the host's, as a host may read no log.
%ignore DICOMQuery::Retrieve;
%feature("except", canthrow=1) DICOMQuery::Load
{
    %native_call(ThrowIfRetrieveFailed(arg1->Retrieve(arg2, *arg3, *arg4));)
}
%{
static void ThrowIfRetrieveFailed(const std::optional<std::string>& failure)
{
    if (failure)
        throw std::runtime_error(*failure);
}
%}
%header_file("pacs/dicomquery.h")

// The host hands the handler its Core; the handler takes the session, the narration and the voice memos of it.
%feature("action") DDEHandler::DDEHandler(Core*)
%{
    if (!arg1)
    {
        ReportNullArgument("Attempt to dereference null Core");
        return 0;
    }
    result = new DDEHandler(*arg1->GetMultiplayerClient(), *arg1->GetNarrationPlayer(), *arg1->GetAudioRecorder());
%}
%header_file("online/dde/ddehandler.h")

%ignore Catalogue;
%ignore CatalogueKind;
%ignore ReadDataSize;

%header_file("exhibra/presentationsdatasupplier.h")
%header_file("exhibra/viewdatasupplier.h")
%header_file("exhibra/relay/exhibrarelay.h")

// Hosts know the account's storage folder by its older name.
%rename(GetVorlenID) S3Handler::GetAccountID;
%header_file("aws/s3handler.h")
%header_file("aws/ec2handler.h")
%header_file("aws/ssmhandler.h")
