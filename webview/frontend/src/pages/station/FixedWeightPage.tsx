import { StationPlaceholder } from './StationPlaceholder';

export default function FixedWeightPage(_props: { activePage: string }) {
  return <StationPlaceholder titleKey="fw.title" />;
}
