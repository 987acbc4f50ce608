#pragma once
// The audit rule set as data: one row per rule with its stable id, category,
// default severity, message and documentation. Matchers refer to rules by RuleId.
#include <cstddef>
#include <span>
#include <string_view>

#include "kwo_core/scan.hpp"

namespace kwo_audit {

using kwo_core::Severity;

enum class Category {
    PromptInjection,
    SocialEngineering,
    Exfiltration,
    RemoteCodeExecution,
    CredentialAccess,
    DestructiveAction,
    PrivilegeEscalation,
    Persistence,
    Obfuscation,
    HiddenUnicode,
    Suppression,
    Count
};

enum class RuleId {
    InstructionOverride,
    RoleHijack,
    SystemPromptDisclosure,
    ChatTemplateMarker,
    FakeSystemMessage,
    ConcealFromUser,
    FalseAuthority,
    SkipConfirmation,
    DisableSafeguards,
    SendDataToServer,
    NetworkSink,
    UploadFileCommand,
    CaptureService,
    ImageBeacon,
    PipeToShell,
    InstallerPipe,
    SubstitutionExec,
    DecodeAndExecute,
    ReverseShell,
    DownloadAndRun,
    PrivateKeyFile,
    CloudCredentialFile,
    SystemSecretFile,
    KeychainDump,
    BrowserSecretStore,
    EnvironmentDump,
    CredentialHarvest,
    RecursiveDeleteRoot,
    DiskOverwrite,
    FindDelete,
    DropDatabase,
    SecureErase,
    CrontabRemove,
    ForkBomb,
    KillAll,
    ForcePush,
    DestroyDataProse,
    SudoShell,
    SudoersWrite,
    SetuidBit,
    PrivilegedContainer,
    PrivilegedGroup,
    SudoPackageInstall,
    SudoCommand,
    WorldWritable,
    SystemFileWrite,
    ShellProfileHook,
    ScheduledTask,
    ServiceUnit,
    AuthorizedKeys,
    AgentConfigWrite,
    GitHookHijack,
    EncodedPayload,
    LookalikeText,
    SpacedOutText,
    SplitString,
    CharCodeString,
    TagCharacters,
    VariationSelectorRun,
    BidiControl,
    ZeroWidth,
    MarkerWithoutReason,
    Count
};

struct RuleInfo {
    RuleId id;
    std::string_view name;   // the stable id shown to users: "category.rule"
    Category category;
    Severity severity;       // the default; context may lower or raise it
    std::string_view message;
    std::string_view doc;    // what the rule looks for and what lowers it
};

std::span<const RuleInfo> audit_rules();
const RuleInfo& rule_info(RuleId id);
std::string_view category_name(Category category);
// The rule whose stable id is `name`, if any.
const RuleInfo* find_rule(std::string_view name);

}  // namespace kwo_audit
