// Multi-user sessions.

%ignore Network::Packet;
%ignore Network::k_broadcastAddress;
%header_file("network/packet.h")

// A text that is set is copied and never freed, as another thread may still read it. It may be null.
%warnfilter(451) qz_protocol_id;
%warnfilter(451) s_audioEncryptionKey;
%typemap(check) const char* qz_protocol_id, const char* s_audioEncryptionKey ""
%header_file("multiplayer/wireformat.h")

%header_file("multiplayer/serverinfo.h")

%ignore IStateProcessorGlobal::IsGlobalState;
%ignore IStateProcessorUser::IsGlobalState;
%nodefaultctor IStateProcessorGlobal;
%nodefaultctor IStateProcessorUser;
%header_file("statesync/istateprocessor.h")

%header_file("statesync/stateprocessorregister.h")

%ignore MultiplayerClient::SetTime;
%header_file("multiplayer/multiplayerclient.h")

%header_file("multiplayer/multiplayerserver.h")
%header_file("multiplayer/serversecretaryrelay.h")
// The host hands the avatars its Core; they follow its session and its narration.
%feature("action") AvatarManager::AvatarManager(Core*)
%{
    if (!arg1)
    {
        ReportNullArgument("Attempt to dereference null Core");
        return 0;
    }
    result = new AvatarManager(arg1->GetSessionServices(), *arg1->GetNarrationStatus());
%}
%header_file("avatarmanager/avatarmanager.h")
