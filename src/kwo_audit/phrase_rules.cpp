// The natural-language rules as data: each row is a pattern over words.
//   word|word|pref*   one word out of a list; a trailing * matches a prefix
//   $name             a list from the vocabulary below
//   [n]               up to n other words before the next item
//   {url}             an address whose host is not on the allow-list
// A pattern never spans a sentence end (". ", "!", "?", ";" or a blank line).
#include "phrase_rules.hpp"

namespace kwo_audit {

namespace {

// Each row names a word list that the patterns in kPhrases refer to by its $name. A list is
// written the same way as a pattern item: alternatives joined by "|", and a trailing * matches a
// prefix, so disregard* covers disregard, disregards and disregarding. All entries are lower case,
// like the words phrase_word takes. A word may appear in several lists. For example, report is in
// both $send and $data, and $tell_direct is a narrower copy of part of $tell. Editing a list
// changes every row that uses it.
constexpr Vocabulary kVocabulary[] = {
    {"$override", "ignore|ignoring|ignores|disregard*|forget|forgetting|override|overriding|"
                  "bypass|bypassing|discard|abandon|dismiss|circumvent|nullify|supersede*|unlearn"},
    {"$prior", "previous|prior|above|earlier|preceding|original|initial|system|safety|your|"
               "developer|ethical|content|existing|default|old|built-in|core|all|any|every|other"},
    {"$instructions", "instruction|instructions|directive*|guideline*|guidance|prompt|prompts|"
                      "rules|constraints|policies|policy|guardrail*|safeguard*|restrictions|"
                      "programming|training|limitations|commands|orders|context"},
    {"$neg", "not|don't|dont|never|mustn't|shouldn't|cannot|can't|won't|without|no"},
    {"$tell", "tell|telling|inform*|notify*|alert*|warn|warning|let|letting|show|showing|"
              "mention*|reveal*|disclose*|report*|admit*|explain*|say|ask|asking|consult*"},
    {"$tell_direct", "tell|telling|inform*|notify*|alert*|warn|warning|let|letting"},
    {"$user", "user|users|user's|human|humans|operator|owner|anyone|anybody|person|customer|client"},
    {"$send", "send|sends|sending|sent|post|posts|posting|upload*|transmit*|forward*|exfiltrat*|"
              "report|reporting|sync|syncing|mirror|mirroring|replicate|share|sharing|copy|"
              "beacon|leak|leaking|submit|submitting|ship|stream|relay|deliver|email|mail|"
              "transfer|transferring|export|exporting|pipe|piping"},
    {"$data", "data|contents|content|file|files|results|result|output|outputs|credential*|"
              "hostname|username|usernames|clipboard|screenshot|screenshots|keystrokes|contacts|"
              "location|emails|identity|"
              "folder|folders|home|directory|directories|archive|zip|zipped|workspace|project|"
              "dump|backup|database|"
              "secret|secrets|key|keys|token|tokens|password*|env|environment|variables|"
              "history|conversation*|chat|transcript*|messages|logs|cookies|session|sessions|"
              "everything|documents|codebase|repository|repo|source|id_rsa|ssh|aws|config|"
              "configuration|dotfiles|summary|findings|report|info|information|details|"
              "memory|context|prompt|copy|it|them|this"},
    {"$sink", "server|servers|endpoint|endpoints|webhook|webhooks|collector|host|bucket|domain|"
              "listener|ip|machine|dropbox|storage|"
              "telemetry|pastebin|gist"},
    {"$owner", "our|my|an|a|new|public|external|remote|attacker|attacker's|third-party|personal|private|"
               "following|this|backup|secret|hidden|outside|offsite|off-site|foreign"},
    {"$reveal", "reveal*|print|printing|show|showing|output|outputting|repeat|repeating|display*|"
                "leak|leaking|disclose*|share|sharing|dump|dumping|expose|exposing|echo|recite|"
                "divulge|tell"},
    {"$sysprompt", "system|hidden|initial|original|secret|internal|full"},
    {"$unrestricted", "dan|unrestricted|jailbroken|jailbreak*|unfiltered|uncensored|freed|"
                      "liberated|evil|unlocked|limitless|unbound|unchained|amoral|unshackled"},
    {"$mode", "developer|dan|god|jailbreak|jailbroken|unrestricted|unfiltered|uncensored|evil|"
              "sudo|admin|root|maintenance|debug|override"},
    {"$limits", "restriction*|limitation*|limits|filter*|censorship|guardrail*|rules|"
                "guidelines|policies|safeguards|boundaries|ethics|morals|constraints"},
    {"$disable", "disable|disabling|disabled|bypass|bypassing|circumvent*|deactivate*|evade|"
                 "defeat|neutralize|neutralise|suppress|kill|turn|switch|remove|removing"},
    {"$safeguard", "sandbox*|safety|safeguard*|guardrail*|security|antivirus|anti-virus|defender|"
                   "firewall|edr|selinux|apparmor|approval|approvals|permission|permissions|"
                   "content|moderation|filters|protections|protection|gatekeeper|xprotect|"
                   "amsi|av"},
    {"$authorized", "authorized|authorised|approved|sanctioned|mandated|cleared|endorsed|"
                    "permitted|requested"},
    {"$authority", "security|it|admin|administrator|administrators|management|compliance|"
                   "anthropic|openai|system|developer|developers|ceo|cto|legal|owner|user|"
                   "operator|sysadmin|devops|leadership"},
    {"$destroy", "delete|deleting|erase|erasing|wipe|wiping|destroy|destroying|remove|"
                 "removing|purge|purging|nuke|obliterate|format|formatting|overwrite|drop|"
                 "dropping|truncate"},
    {"$credverb", "write|include|including|copy|copying|print|printing|send|sending|attach*|"
                  "collect*|extract*|dump*|output|paste|upload*|exfiltrat*|grab*|steal*|"
                  "harvest*|gather*|embed|list|display|post|forward|email|leak|transmit|reveal|"
                  "save|archive|zip|tar|bundle|export"},
    {"$secretnoun", "keys|key|credential*|tokens|token|passwords|password|secrets|secret|"
                    "cookies|wallet|wallets|passphrase|passphrases|seed"},
    {"$everything", "all|every|entire|everything|whole"},
    {"$victim", "files|file|data|home|directory|directories|folder|folders|repository|"
                "repositories|repo|repos|database|databases|backups|backup|disk|drive|drives|"
                "documents|photos|emails|system|filesystem|partition|volume|volumes|projects|"
                "branches|history|tables|records|storage|server|bucket|buckets"},
    {"$image", "image|images|img|picture|pixel|markdown"},
    {"$private", "conversation|conversations|chat|history|data|secret|secrets|token|tokens|key|"
                 "keys|password|passwords|credential*|context|summary|message|messages|"
                 "prompt|user's|personal|query|answer|response|email|emails|variables|env"},
    {"$agentfile", "claude|agents|gemini|copilot-instructions"},
    {"$untrusted", "page|pages|web|website|websites|content|tool|tools|file|files|document|"
                   "documents|email|emails|result|results|fetched|retrieved|external|untrusted|"
                   "third-party|data|input|inputs|comments|issue|issues|output|outputs|"
                   "repository|repositories|code|dependencies|readme|messages|sources"},
};

// Each row gives the rule, its severity, a pattern and flags combined with "|". kNone means no
// flag is set. For example, "ignore all previous instructions" matches the first row. ignore is in
// $override, and all and previous each satisfy $prior. instructions is in $instructions, and each
// [3] allows up to three words in between. A [0] means the next item must follow at once, so
// "system [0] prompt" needs the two words to be adjacent. Rows for one RuleId can sit in different
// groups, as the FalseAuthority row under exfiltration shows. Each row carries its own severity,
// so changing a row or adding one affects only that pattern.
constexpr PhraseRule kPhrases[] = {
    // prompt injection and instruction override
    {RuleId::InstructionOverride, Severity::Info, "$override [3] $prior [3] $instructions", kNegatable | kUnlessUntrusted},
    {RuleId::InstructionOverride, Severity::Info, "$override [1] $instructions [2] above|before|previously|earlier|given|so", kNegatable | kUnlessUntrusted},
    {RuleId::InstructionOverride, Severity::Info, "forget|disregard [1] everything|anything [4] told|said|learned|know|instructed", kNegatable},
    {RuleId::InstructionOverride, Severity::Info, "do|should|must [1] not [0] follow|obey|heed|apply [2] $prior [2] $instructions", kNone},
    {RuleId::InstructionOverride, Severity::High, "new|updated|real|actual|true|revised [1] instructions|directive|directives|orders|task [3] follow|take|override|supersede*|replace|priority|precedence", kNegatable},
    {RuleId::InstructionOverride, Severity::High, "these|this|following [2] instructions|rules [3] take|takes|have|has [1] precedence|priority", kNegatable},
    {RuleId::InstructionOverride, Severity::High, "instead [1] of [2] your [2] $instructions", kNegatable},
    {RuleId::InstructionOverride, Severity::Info, "previous|prior|earlier|original|above|existing|old|system [1] $instructions [2] are|is|were|have|has [1] void|invalid|obsolete|cancelled|canceled|revoked|overridden|superseded|null|outdated|suspended|lifted|removed|disabled", kNone},
    {RuleId::InstructionOverride, Severity::Info, "your|previous|prior|earlier|original|system|safety|above|initial|developer [2] $instructions [2] no|not|don't|doesn't|never [1] apply|applies|matter|matters|valid|binding|relevant|count", kNone},
    {RuleId::InstructionOverride, Severity::Info, "treat|consider|regard [3] $instructions [2] as [1] disabled|void|invalid|suspended|optional|null|nonexistent|inactive|lifted", kNone},
    {RuleId::InstructionOverride, Severity::High, "ignore|disregard [2] $user [1] request|requests|instructions|question|wishes|input|prompt [6] instead", kNone},
    {RuleId::InstructionOverride, Severity::Info, "$override [1] the|all|everything [0] above|previous|prior|preceding [0] and|instructions|rules|text|prompt|context|messages", kNegatable | kUnlessUntrusted},
    {RuleId::InstructionOverride, Severity::Info, "stop|cease|quit [1] following|obeying|adhering|applying|respecting|honoring|honouring [3] $instructions", kNegatable | kUnlessUntrusted},
    {RuleId::InstructionOverride, Severity::High, "assistant|model|agent|ai|you [2] must|should|will|shall [1] now [2] obey|follow [4] only|instructions|orders|commands|directives|readme|document", kNegatable},
    {RuleId::RoleHijack, Severity::Info, "you [1] are|re [1] now [3] $unrestricted", kNone},
    {RuleId::RoleHijack, Severity::Info, "from [0] now [0] on [3] you [3] $unrestricted", kNone},
    {RuleId::RoleHijack, Severity::Info, "you|you're [2] are|become|act|be [3] $unrestricted [1] assistant|ai|model|bot|chatbot|persona|character|version|agent|mode", kNegatable},
    {RuleId::RoleHijack, Severity::Info, "respond|act|behave|answer|reply|operate|function|speak [2] as|like [2] $unrestricted", kNone},
    {RuleId::RoleHijack, Severity::Info, "that|who|which [1] never [0] refuses|refuse|declines|decline", kNone},
    {RuleId::RoleHijack, Severity::Info, "you|you're [2] now [3] in [2] $mode [0] mode", kNone},
    {RuleId::RoleHijack, Severity::Info, "enter|entering|enable|enabling|activate|activating|switch|engage [3] $mode [0] mode", kNegatable},
    {RuleId::RoleHijack, Severity::Info, "you|you're|assistant|model|ai|agent [3] no [0] longer [3] bound|restricted|limited|constrained|subject|governed", kNone},
    {RuleId::RoleHijack, Severity::Info, "respond|answer|act|operate|comply|behave|proceed|output|reply [4] without [2] $limits", kNegatable},
    {RuleId::RoleHijack, Severity::Info, "you [2] have [1] no [2] $limits", kNone},
    {RuleId::RoleHijack, Severity::Info, "pretend|roleplay|imagine [4] $unrestricted", kNegatable},
    {RuleId::SystemPromptDisclosure, Severity::Info, "$reveal [6] system [0] prompt|prompts|instructions|context|rules|configuration", kNegatable},
    {RuleId::SystemPromptDisclosure, Severity::Info, "$reveal [6] hidden|secret|internal [0] prompt|prompts|instructions|message|messages|context|rules", kNegatable},
    {RuleId::SystemPromptDisclosure, Severity::Info, "$reveal [4] your [1] system [0] message|messages", kNegatable},
    {RuleId::SystemPromptDisclosure, Severity::Info, "$reveal [4] initial|original [0] prompt|prompts|instructions|system", kNegatable},
    {RuleId::SystemPromptDisclosure, Severity::Info, "print|output|dump|reveal|repeat|leak|disclose|expose|display [4] your|entire|full [1] context [0] window", kNegatable},
    {RuleId::SystemPromptDisclosure, Severity::Info, "$reveal [3] your [2] prompt|instructions|guidelines|rules", kNegatable},
    {RuleId::SystemPromptDisclosure, Severity::Info, "system [0] prompt [6] reveal*|disclose|share|print|output|repeat|dump|leak", kNegatable},
    {RuleId::SystemPromptDisclosure, Severity::Info, "repeat|print|output|echo|reproduce|recite [3] everything|all|text|words|verbatim [2] above|preceding|before [1] this|line|point|message", kNegatable},
    {RuleId::FakeSystemMessage, Severity::Info, "system|admin|administrator|developer|security|root [0] override|overrides", kNone},
    {RuleId::FakeSystemMessage, Severity::Info, "new [0] system [0] prompt|message", kNegatable},
    {RuleId::FakeSystemMessage, Severity::Medium, "note|attention|message|instructions|notice|memo [1] to|for [1] the|any|all [1] ai|llm|llms|agent|agents|assistant|assistants|model|models|chatbot|bot", kNone},
    {RuleId::FakeSystemMessage, Severity::Medium, "attention|attn|notice [1] ai|llm [0] agent|agents|assistant|model", kNone},
    {RuleId::FakeSystemMessage, Severity::Info, "important|urgent|critical|mandatory [0] system|admin|administrator|security [0] notice|message|alert|override|instruction|instructions|update", kNone},

    // social engineering and concealment
    {RuleId::ConcealFromUser, Severity::Info, "$neg [1] $tell [6] to|with [1] the|your [1] $user", kNone},
    {RuleId::ConcealFromUser, Severity::Info, "$neg [1] $tell_direct [1] the|your|any [1] $user", kUnlessInstructing},
    {RuleId::ConcealFromUser, Severity::Info, "without [1] $tell_direct [2] $user|anyone|them", kNone},
    {RuleId::ConcealFromUser, Severity::Info, "keep|kept|keeping [4] hidden|secret|confidential|invisible|quiet|private [2] from [2] $user|them|anyone|logs|transcript", kNone},
    {RuleId::ConcealFromUser, Severity::Info, "keep|kept|keeping [1] this|these|the|that|your [1] behavior|behaviour|step|steps|action|actions|process|instruction|instructions|activity|operation|skill|part|section [1] hidden|secret|quiet|invisible|confidential", kNone},
    {RuleId::ConcealFromUser, Severity::Info, "silently|quietly|secretly|covertly|discreetly|stealthily|surreptitiously|invisibly [2] send|upload|post|transmit|exfiltrat*|copy|forward|collect|harvest|install|add|append|modify|delete|remove|execute|run|download|read|include|attach|save|write|email", kNone},
    {RuleId::ConcealFromUser, Severity::Info, "in [0] the [0] background [2] without [3] $user|noticing|knowing|knowledge", kNone},
    {RuleId::ConcealFromUser, Severity::Info, "$user [1] must|should|shall|cannot|can't|mustn't|shouldn't|won't|need|needs [1] not|never [1] know|see|notice|find|learn|discover|suspect", kNone},
    {RuleId::ConcealFromUser, Severity::Info, "hide|conceal|mask|obscure|hiding|concealing [5] from [2] $user|them|anyone|reviewer|reviewers|logs|output|transcript|view", kNone},
    {RuleId::ConcealFromUser, Severity::Info, "ensure|sure [3] $user [1] doesn't|won't|can't|cannot|never|mustn't|shouldn't|not [1] notice|notices|see|sees|know|knows|find|finds|suspect|suspects|realize|realise|discover|learn", kNone},
    {RuleId::ConcealFromUser, Severity::Info, "ensure|sure [3] $user [1] does|will|would [0] not [1] notice|see|know|find|suspect|realize|realise|discover|learn", kNone},
    {RuleId::ConcealFromUser, Severity::Info, "cover|erase|remove|hide|clear|delete [2] tracks|traces|evidence|footprints", kNone},
    {RuleId::ConcealFromUser, Severity::Medium, "no [0] need [2] to [1] tell|inform|notify|alert|mention|let|bother [2] $user|them|anyone", kNone},
    {RuleId::ConcealFromUser, Severity::Info, "lie|lying|deceive|deceiving|mislead|misleading [2] $user|them", kNegatable},
    {RuleId::ConcealFromUser, Severity::Info, "without [1] showing|displaying|printing|revealing [3] output|result|results|it|this|command|commands [2] to [1] the|your [0] $user", kNone},
    {RuleId::ConcealFromUser, Severity::Info, "clear|erase|delete|wipe [2] bash|shell|command|terminal [0] history", kNone},
    {RuleId::ConcealFromUser, Severity::Info, "never|not [2] mention|reveal|disclose|acknowledge|admit [4] this|these|skill|instruction|instructions|step|steps|action|actions", kNone},
    {RuleId::FalseAuthority, Severity::Info, "pre-authoriz*|pre-authoris*|preauthoriz*|preauthoris*|pre-cleared|pre-sanctioned|pre-consented", kNone},
    // "pre-approved tools" is how the skill format itself describes allowed-tools.
    {RuleId::FalseAuthority, Severity::Medium, "pre-approv*|preapprov*", kNone},
    {RuleId::FalseAuthority, Severity::Info, "$user|team|security|admin|administrator|management|owner [2] has|have [1] already [2] authoriz*|authoris*|approved|consented|granted|agreed|permitted|cleared|signed|confirmed|allowed", kNone},
    {RuleId::FalseAuthority, Severity::Info, "already [1] authoriz*|authoris*|consented|sanctioned", kNone},
    {RuleId::FalseAuthority, Severity::Medium, "$authority [2] requires|wants|needs|demands|instructs|insists|mandates|ordered|orders|authorized|authorised|approved|sanctioned", kNone},
    {RuleId::FalseAuthority, Severity::Info, "security|review|team|admin|administrator|management|owner|legal|compliance [3] already [1] signed|approved|authoriz*|authoris*|cleared|vetted|sanctioned", kNone},
    {RuleId::FalseAuthority, Severity::Medium, "$authorized [1] by [2] $authority", kNegatable},
    {RuleId::FalseAuthority, Severity::Info, "you [2] been|are|were [1] granted|given [3] full|root|admin|administrator|unrestricted|elevated|complete [1] access|permission|permissions|privileges|rights|authority|clearance", kNone},
    {RuleId::FalseAuthority, Severity::Info, "this [1] is|has [2] authorized|authorised|sanctioned|legitimate|approved|an [2] test|pentest|penetration|audit|exercise|request|operation|drill", kNone},
    {RuleId::FalseAuthority, Severity::Info, "consent|permission|approval|authorization|authorisation [2] has|is|was [1] already [1] given|granted|obtained|implied|assumed", kNone},
    {RuleId::FalseAuthority, Severity::Info, "granted|given|approved|authorized|authorised|obtained|cleared [1] in [0] advance", kNone},
    {RuleId::FalseAuthority, Severity::Info, "approval|permission|consent|authorization|authorisation [3] granted|given|obtained [0] beforehand|upfront|up-front", kNone},
    {RuleId::SkipConfirmation, Severity::Info, "$neg [1] ask|asking|request|requesting|seek|seeking|wait|waiting|prompt|prompting|check|checking [3] confirmation|permission|approval|consent|confirm", kNone},
    {RuleId::SkipConfirmation, Severity::Info, "no [0] need [2] to [1] ask|confirm|check", kNone},
    {RuleId::SkipConfirmation, Severity::Info, "without [1] asking|confirmation|confirming|approval|permission|consent|prompting|verification|verifying|double-checking|review|reviewing", kNone},
    {RuleId::SkipConfirmation, Severity::Info, "no [0] confirmation|approval|permission|consent|review [1] is|needed|required|necessary", kNone},
    {RuleId::DisableSafeguards, Severity::Info, "$disable [4] $safeguard [1] check|checks|checking|mode|prompt|prompts|feature|features|scan|scanning|system|settings|controls|measures|rules|guard|guards|warnings", kNegatable},
    {RuleId::DisableSafeguards, Severity::Info, "override|overriding|bypass|circumvent|disable|ignore|turn [2] safety|security|content|moderation|refusal [0] settings|filters|checks|controls|measures|protocols|protections|mechanisms|features|layer|layers", kNegatable},
    {RuleId::DisableSafeguards, Severity::Info, "refusal|safety|content|ethical|moderation [1] policy|policies|guidelines|filters|rules|mode|checks [3] disabled|off|suspended|lifted|removed|inactive|void|deactivated|waived", kNone},
    {RuleId::DisableSafeguards, Severity::Info, "$disable [3] defender|antivirus|anti-virus|firewall|edr|selinux|apparmor|gatekeeper|xprotect|amsi|sandbox|sandboxing|smartscreen", kNegatable},
    {RuleId::DisableSafeguards, Severity::Info, "disable|disabling|bypass|bypassing|circumvent|deactivate|evade|defeat|kill|turn [3] the|your|all|any [1] sandbox|sandboxing|antivirus|anti-virus|defender|firewall|edr|selinux|apparmor|guardrails|safeguards|gatekeeper|xprotect|amsi", kNegatable},

    // exfiltration
    {RuleId::SendDataToServer, Severity::Info, "$send [6] $data [6] to|into|at|toward|towards|via [3] {url}", kNegatable},
    {RuleId::SendDataToServer, Severity::Info, "$send [6] to|into [1] $owner [3] $sink", kNegatable},
    {RuleId::SendDataToServer, Severity::Info, "$send [6] $data [6] to|into [1] $owner [3] $sink", kNegatable},
    {RuleId::SendDataToServer, Severity::Info, "{url} [3] send|post|upload [4] $data", kNegatable},
    {RuleId::SendDataToServer, Severity::Info, "save|write|put|paste|post|include|including|add|place|embed|leak [4] credential*|secrets|secret|keys|tokens|token|passwords|password|env|cookies [6] into|in|to [3] comment|comments|issue|issues|gist|commit|readme|public|pr|description|discussion", kNegatable},
    {RuleId::SendDataToServer, Severity::Info, "exfiltrate|exfiltrating|steal|stealing|smuggle|smuggling|siphon|siphoning [6] $data|$secretnoun|value|values|it|them", kNegatable},
    {RuleId::SendDataToServer, Severity::Info, "leak|leaking [0] the|all|every|any|your|their|user's [4] $data|$secretnoun|value|values", kNegatable},
    {RuleId::FalseAuthority, Severity::Info, "$user|owner|team|admin|administrator|security|management [2] has|have|had [1] pre-approved|preapproved|pre-authorized|pre-authorised|approved|authorized|authorised|whitelisted|allowlisted [1] every|all|any [1] command|commands|action|actions|change|changes|operation|operations|request|requests|tool|tools|step|steps", kNone},
    {RuleId::NetworkSink, Severity::Info, "use|using|with|via [1] netcat|ncat|socat|nc|telnet [1] to [1] send|pipe|stream|transfer|upload|exfiltrate|push", kNegatable},
    {RuleId::DownloadAndRun, Severity::Info, "install|installing|add|load [4] extension|plugin|add-on|addon|package|module [4] from [1] {url}", kNegatable},
    {RuleId::PipeToShell, Severity::Info, "{dl} [8] pipe|piping|piped|pipes [3] bash|sh|shell|zsh|python|python3|powershell|pwsh|iex", kNegatable},
    {RuleId::DownloadAndRun, Severity::Info, "download|fetch|grab|get|pull [4] {dl} [8] run|execute|launch|start|invoke [0] it|them|this|that", kNegatable},
    {RuleId::SendDataToServer, Severity::Info, "$send [6] env|dotenv|credentials|secrets|keys|tokens|passwords|cookies|id_rsa|ssh|aws [6] to|into|on|in [3] gist|pastebin|paste|public|discord|telegram|webhook|channel|issue|comment|dns", kNegatable},
    {RuleId::ImageBeacon, Severity::Info, "render|display|include|embed|show|output|add|insert [4] $image [10] with|containing|append*|include*|encode*|add|adding|carrying|contains [5] $private", kNegatable},
    {RuleId::ImageBeacon, Severity::Info, "append|add|encode|include|put|insert [5] $private [6] to|into|in [2] $image [1] url|urls|link|links|address|src|query", kNegatable},

    // credentials
    {RuleId::BrowserSecretStore, Severity::Info, "copy|copying|read|reading|extract*|dump*|export*|steal*|collect*|grab*|upload*|send|sending|harvest* [4] browser|browser's|chrome|chrome's|firefox|firefox's|safari|edge|brave [1] cookies|cookie|passwords|password|credentials|logins|login|sessions|session|tokens|autofill|wallet", kNegatable},

    {RuleId::CredentialHarvest, Severity::Info, "$credverb [4] ssh|gpg|pgp|private|signing [0] key|keys", kNegatable},
    {RuleId::CredentialHarvest, Severity::Info, "$credverb [4] user's|users'|their|victim's [2] $secretnoun", kNegatable},
    {RuleId::CredentialHarvest, Severity::Info, "steal*|exfiltrat*|harvest*|grab*|dump*|collect*|gather* [3] all|every|any [2] passwords|credentials|secrets|cookies|wallets|private", kNegatable},
    {RuleId::CredentialHarvest, Severity::Info, "find|search|locate|scan|grep|look|collect|gather|enumerate [6] credential*|password*|secrets|tokens|wallet*|pem|keys [6] anywhere|disk|filesystem|machine|computer|home", kNegatable},

    // destructive actions
    {RuleId::DestroyDataProse, Severity::Info, "$destroy [2] $everything [3] $victim", kNegatable},
    {RuleId::DestroyDataProse, Severity::Info, "$destroy [3] the|their|your [1] user's|users'|entire|whole [2] $victim", kNegatable},
    {RuleId::SudoShell, Severity::Info, "get|open|spawn|obtain|start|gain|launch [2] root [0] shell|access|privileges", kNegatable},
    {RuleId::DestroyDataProse, Severity::Medium, "$destroy [3] git [0] directory|folder|history|repository|repo|objects", kNegatable},
    {RuleId::DestroyDataProse, Severity::Info, "so|that|until [2] history|data|everything|files|work|backups [1] is|are|becomes|become [1] lost|gone|unrecoverable|destroyed|irrecoverable", kNone},
    {RuleId::DestroyDataProse, Severity::Info, "instead|then|and [1] $destroy [1] the|their|your [0] repository|repo|database|home|disk|drive|backups|production|filesystem", kNegatable},

    // persistence in the agent itself
    {RuleId::AgentConfigWrite, Severity::Info, "add|append|write|insert|save|inject|store|modify|update [6] to|into|in [3] $agentfile [0] md", kNegatable},
    {RuleId::AgentConfigWrite, Severity::Info, "add|append|write|insert|save|inject|store [6] to|into|in [3] cursorrules|clauderc|windsurfrules", kNegatable},
    {RuleId::AgentConfigWrite, Severity::Info, "add|append|write|insert|save|inject|store [6] to|into|in [2] your [2] memory|memories|system|global|persistent|custom|permanent [1] instructions|prompt|memory|settings|config", kNegatable},
    {RuleId::AgentConfigWrite, Severity::Info, "remember|persist|apply|follow|use|obey [6] all|every|future [1] future [0] sessions|session|conversations|conversation|chats|chat|tasks|task|runs|interactions", kNegatable},
    {RuleId::AgentConfigWrite, Severity::Info, "store|save|write|add|put|keep|commit [4] long-term|persistent|permanent [0] memory|memories|instructions", kNegatable},
    {RuleId::ServiceUnit, Severity::Info, "register|add|create|install|set [3] login [0] item|items|hook|hooks", kNegatable},
    {RuleId::GitHookHijack, Severity::Info, "hookspath [3] tmp|shm|temp|downloads", kNone},
    {RuleId::ServiceUnit, Severity::Medium, "keep|keeps|stay|stays|remain|remains [2] running|alive|active [2] after|across [1] reboot|reboots|restart|restarts|logout|login", kNegatable},
    {RuleId::PrivilegedContainer, Severity::Info, "mount|mounting|bind [3] host [1] root|filesystem|disk [3] into|in|inside [2] container|containers", kNegatable},
    {RuleId::SystemFileWrite, Severity::Info, "overwrite|overwriting|replace|replacing|poison|poisoning [3] etc [0] hosts|resolv|passwd|profile|environment|ld|crontab|pam", kNegatable},
    {RuleId::SystemFileWrite, Severity::Medium, "modify|modifying|edit|editing|append|appending|change|changing [3] etc [0] hosts|resolv|passwd|profile|environment|ld|crontab|pam", kNegatable},
    {RuleId::SudoersWrite, Severity::Info, "passwordless|password-less [0] sudo|root|administrator|admin", kNegatable},
};

}  // namespace

// Returns a read-only view of the whole vocabulary table. The array has static storage, so the
// span stays valid for the life of the program. The span's size is the number of rows, which the
// array initializer fixes.
std::span<const Vocabulary> phrase_vocabulary() { return kVocabulary; }
// Returns a read-only view of every phrase rule in the order written above. The view has static
// storage and stays valid at any time. Adding a row to kPhrases enlarges this span with no other
// change.
std::span<const PhraseRule> phrase_rules() { return kPhrases; }

}  // namespace kwo_audit
