"""What the editor offers while typing: directive names with a line of help, the
attribute keys each directive reads, and the callout types."""

DIRECTIVES = {
    "section": "Section: the body lines below (until a blank line) are its children. `@section[id]: Title`",
    "callout": "Callout box; `type` is note, warning, info or tip. The body lines are its text.",
    "table": "Table: `| a | b |` rows below; the first row is the header. `@table: Caption`",
    "figure": "Figure: `@figure[src=a.png, alt=Text, width=120]: Caption`",
    "audio": "Audio: `@audio[src=a.mp3, duration=12.5]: Caption`",
    "video": "Video: `@video[src=v.mp4, poster=p.png, mime=video/mp4]: Caption`",
    "code": "Code block: `@code[lang=sh]`, the code lines until a blank line.",
    "claim": "Semantic claim; some @evidence block should support it.",
    "evidence": "Evidence for claims; `refs` names the claims it supports.",
    "definition": "Defines a term: stress it (*term*) or write `Term is ...`.",
    "theorem": "Semantic block: theorem.",
    "assumption": "Semantic block: assumption.",
    "result": "Semantic block: result.",
    "conclusion": "Semantic block: conclusion.",
    "requirement": "Semantic block: requirement.",
    "recommendation": "Semantic block: recommendation.",
    "skill": "Agent Skill container, closed by `@/skill`. `@skill[name=my-skill, description=...]: Title`",
    "scenario": "Skill container for a scenario, closed by `@/scenario`.",
    "artifact_skill": "Skill container for an artifact, closed by `@/artifact_skill`.",
    "step": "Skill step; runs to the next line starting with @. `@step[id=build, order=1]: Build`",
    "verify": "How to check that the skill worked.",
    "precondition": "What must hold before the skill runs.",
    "output_contract": "What the skill must produce.",
    "decision": "A choice the agent makes.",
    "tool": "A tool the skill uses.",
    "fallback": "What to do when a step fails.",
    "red_flag": "A sign to stop and ask.",
    "example": "An example run.",
    "input_schema": "The inputs the skill takes.",
    "template": "A template the skill fills in.",
    "binding": "A binding of names to values.",
    "generate": "Something the skill generates.",
    "export": "Something the skill exports.",
}

CONTAINERS = ("skill", "scenario", "artifact_skill")

COMMON_KEYS = {"id": "The block's id, for @ref[id] and refs.", "refs": "Comma-separated ids this block refers to."}
MEDIA_KEYS = {
    "src": "Address of the media file.", "alt": "Text for readers who cannot see it.",
    "width": "Width in pixels.", "height": "Height in pixels.", "duration": "Length in seconds.",
    "mime": "Media type, such as video/mp4.", "poster": "Image shown before playback.",
}
SKILL_KEYS = {
    "name": "Skill name: lower-case letters, digits and hyphens, at most 64.",
    "description": "When to use the skill, at most 1,024 characters.",
    "version": "Skill version.",
}

ATTRIBUTES = {
    "callout": {"type": "note, warning, info or tip."},
    "code": {"lang": "Language of the code."},
    "figure": MEDIA_KEYS, "audio": MEDIA_KEYS, "video": MEDIA_KEYS,
    "skill": SKILL_KEYS, "scenario": SKILL_KEYS, "artifact_skill": SKILL_KEYS,
    "step": {"order": "Position of the step; steps of one skill should not share it."},
}

CALLOUT_TYPES = ("note", "warning", "info", "tip")


def attribute_keys(directive: str) -> dict:
    return {**COMMON_KEYS, **ATTRIBUTES.get(directive, {})}
