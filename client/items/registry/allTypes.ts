// Every item type, registered in the order the navigation, the home page and
// the item page's panels show them. A new type is added here.
import { eventType } from "../../content/event/eventType"
import { fileType } from "../../content/file/fileType"
import { noteType } from "../../content/note/noteType"
import { placeType } from "../../content/place/placeType"
import { chatType } from "../../people/chat/chatType"
import { contactType } from "../../people/contact/contactType"
import { mailType } from "../../people/mail/mailType"
import { taskType } from "../../people/task/taskType"
import { folderType, typedFolderTypes } from "../home/folderTypes"
import { listType } from "../list/listType"
import { projectType } from "../project/projectType"
import { spaceType } from "../space/spaceType"
import { tagType } from "../tags/tagType"
import { registerItemType } from "./registry"

for (const d of [
  taskType,
  eventType,
  listType,
  noteType,
  fileType,
  projectType,
  spaceType,
  placeType,
  contactType,
  chatType,
  mailType,
  tagType,
  folderType,
  ...typedFolderTypes,
]) {
  registerItemType(d)
}
