// The space view at the top of its item page: the plain title editor with the
// space's icon; its own chunk, loaded on first use.
import type { ItemEditorProps } from "../item/editorProps"
import { SimpleTitleEditor } from "../item/SimpleTitleEditor"
import { IconChooser } from "../project/IconChooser"

export default function SpaceEditor(props: ItemEditorProps) {
  return <SimpleTitleEditor {...props} icon={<IconChooser id={props.id} type="space" level={props.level} />} />
}
