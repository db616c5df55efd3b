// The section component of each type. Types whose own rows, dialogs and views
// are not built yet use the generic rows of the frame.
import type { SectionType } from "../../data/itemTypes"
import { SectionPanel, type SectionProps } from "./SectionPanel"

export type { SectionProps } from "./SectionPanel"

export const TasksPanel = (p: SectionProps) => <SectionPanel type="task" {...p} />
export const ProjectsPanel = (p: SectionProps) => <SectionPanel type="project" {...p} />
export const SpacesPanel = (p: SectionProps) => <SectionPanel type="space" {...p} />
export const NotesPanel = (p: SectionProps) => <SectionPanel type="note" {...p} />
export const ListsPanel = (p: SectionProps) => <SectionPanel type="list" {...p} />
export const FilesPanel = (p: SectionProps) => <SectionPanel type="file" {...p} />
export const EventsPanel = (p: SectionProps) => <SectionPanel type="event" {...p} />
export const PlacesPanel = (p: SectionProps) => <SectionPanel type="place" {...p} />
export const ContactsPanel = (p: SectionProps) => <SectionPanel type="contact" {...p} />
export const MailPanel = (p: SectionProps) => <SectionPanel type="mail" {...p} />
export const ChatsPanel = (p: SectionProps) => <SectionPanel type="chat" {...p} />

/** Tags take only the first three inputs. */
export const TagsPanel = ({ home, filter, host, order }: Pick<SectionProps, "home" | "filter" | "host" | "order">) => (
  <SectionPanel type="tag" home={home} filter={filter} host={host} order={order} />
)

export const SECTION_COMPONENTS: Record<SectionType, (p: SectionProps) => React.JSX.Element> = {
  task: TasksPanel,
  project: ProjectsPanel,
  space: SpacesPanel,
  note: NotesPanel,
  list: ListsPanel,
  file: FilesPanel,
  event: EventsPanel,
  place: PlacesPanel,
  contact: ContactsPanel,
  mail: MailPanel,
  chat: ChatsPanel,
  tag: TagsPanel,
}
