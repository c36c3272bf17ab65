import { StationPlaceholder } from './StationPlaceholder';

export default function WeighingPage(_props: { activePage: string }) {
  return <StationPlaceholder titleKey="ws.title" />;
}
