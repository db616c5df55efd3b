// The categories' icons and labels; an unknown key shows as its own text.
import BedOutlined from "@mui/icons-material/BedOutlined"
import BuildOutlined from "@mui/icons-material/BuildOutlined"
import CelebrationOutlined from "@mui/icons-material/CelebrationOutlined"
import DirectionsBusOutlined from "@mui/icons-material/DirectionsBusOutlined"
import HomeOutlined from "@mui/icons-material/HomeOutlined"
import LocalHospitalOutlined from "@mui/icons-material/LocalHospitalOutlined"
import ParkOutlined from "@mui/icons-material/ParkOutlined"
import PlaceOutlined from "@mui/icons-material/PlaceOutlined"
import RestaurantOutlined from "@mui/icons-material/RestaurantOutlined"
import SchoolOutlined from "@mui/icons-material/SchoolOutlined"
import StorefrontOutlined from "@mui/icons-material/StorefrontOutlined"
import WorkOutline from "@mui/icons-material/WorkOutline"
import type { SvgIconProps } from "@mui/material/SvgIcon"
import type { ComponentType } from "react"
import { isCategory, type Category } from "./placeForm"

const ICONS: Record<Category, ComponentType<SvgIconProps>> = {
  home: HomeOutlined,
  work: WorkOutline,
  restaurant: RestaurantOutlined,
  shop: StorefrontOutlined,
  hospital: LocalHospitalOutlined,
  school: SchoolOutlined,
  park: ParkOutlined,
  transport: DirectionsBusOutlined,
  lodging: BedOutlined,
  service: BuildOutlined,
  entertainment: CelebrationOutlined,
  other: PlaceOutlined,
}

export function CategoryIcon({ category, ...props }: { category: string } & SvgIconProps) {
  const Icon = ICONS[isCategory(category) ? category : "other"]
  return <Icon {...props} />
}

export function categoryLabel(t: (key: string) => string, category: string): string {
  return isCategory(category) ? t(`misc.placeCategory.${category}`) : category
}
